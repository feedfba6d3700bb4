// Background removal and the processing pipeline, on the spectra that
// peer_processing.py writes into $BENCH_INPUT_DIR.
#include "benchsupport.h"
#include "controlpointbaseline.h"
#include "goldindecbaseline.h"
#include "processing.h"
#include "spectrumfiles.h"
#include "splinebaseline.h"

#include <benchmark/benchmark.h>

namespace {

using Spectrum = RamanData<Wavenumbers>;

// Fixed support positions for the manual spline, the same for every size: eleven points from 110
// to 4050.
const QVector<double> controlPoints = {110, 350, 580, 900, 1350, 1850, 2200, 2600, 3050, 3600, 4050};

// Reads spectrum_<points>.txt from the benchmark input directory. On a wrong point count it marks
// the benchmark skipped but still returns the data; a state skipped before its loop runs no
// iterations.
Spectrum loadInput(benchmark::State &state, int points)
{
    const Spectrum data = loadSpectrumDataFromCSV(
        benchInputPath(qPrintable(QStringLiteral("spectrum_%1.txt").arg(points))));
    if (data.x.size() != points)
        state.SkipWithError("unexpected point count");
    return data;
}

// The processing widget's controls as the form starts: automatic spline of
// order 8 with moving support points.
ProcessingOptions widgetSplineOptions()
{
    ProcessingOptions options;
    options.goldindecDecimation = 4;
    // Only background subtraction is switched on in the flags.
    options.flags = ProcessingFlag::SubtractBaseline;
    options.useGoldindec = 0;
    options.movePoints = true;
    return options;
}

// The widget with the method "Goldindec".
ProcessingOptions widgetGoldindecOptions()
{
    ProcessingOptions options = widgetSplineOptions();
    options.useGoldindec = 1;
    options.movePoints = false;
    return options;
}

// The spectrum is loaded once outside the loop, so only processSpectrum is timed; DoNotOptimize
// keeps its result from being discarded.
void pipeline(benchmark::State &state, const ProcessingOptions &options)
{
    const Spectrum data = loadInput(state, 3200);
    for (auto _ : state)
        benchmark::DoNotOptimize(processSpectrum(data, options));
}
// The three pipeline cases differ only in their options; Name replaces the name that
// BENCHMARK_CAPTURE would generate.
BENCHMARK_CAPTURE(pipeline, identification, defaultIdentificationOptions())
    ->Name("ident_3200")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(pipeline, widgetSpline, widgetSplineOptions())
    ->Name("widget_spline_3200")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(pipeline, widgetGoldindec, widgetGoldindecOptions())
    ->Name("widget_goldindec_3200")
    ->Unit(benchmark::kMicrosecond);

void goldindec(benchmark::State &state, int points)
{
    const Spectrum data = loadInput(state, points);
    for (auto _ : state)
        benchmark::DoNotOptimize(subtractGoldindecBaseline(data.x, data.y, 1, 0));
}

void spline(benchmark::State &state, int points)
{
    const Spectrum data = loadInput(state, points);
    for (auto _ : state)
        benchmark::DoNotOptimize(subtractSplineBaseline(data, 8, true));
}

void controlPointSpline(benchmark::State &state, int points)
{
    const Spectrum data = loadInput(state, points);
    for (auto _ : state)
        benchmark::DoNotOptimize(subtractManualSplineBaseline(data, controlPoints));
}

// Registers three methods at each of three sizes, nine cases named like "spline_10000". The
// temporary name string only has to last for the call.
void registerSizes()
{
    for (int points : {1000, 3200, 10000}) {
        const std::string size = std::to_string(points);
        benchmark::RegisterBenchmark(("goldindec_" + size).c_str(), goldindec, points)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("spline_" + size).c_str(), spline, points)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("controlpoints_" + size).c_str(), controlPointSpline, points)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Registration has to happen before runBenchmarks, which runs only what is registered by then.
    registerSizes();
    return runBenchmarks(argc, argv);
}
