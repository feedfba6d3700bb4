// Savitzky-Golay smoothing of a 3,200-point spectrum from
// peer_savitzkygolay.py's input in $BENCH_INPUT_DIR.
#include "savitzkygolay.h"
#include "spectrumfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

void smooth(benchmark::State &state, int order, int width)
{
    const RamanData<Wavenumbers> data =
        loadSpectrumDataFromCSV(QDir(qEnvironmentVariable("BENCH_INPUT_DIR")).filePath("spectrum.txt"));
    if (data.y.size() != 3200)
        state.SkipWithError("missing input");
    for (auto _ : state)
        benchmark::DoNotOptimize(savitzkyGolaySmoothed(data.y, {order, width, 1.0}));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::RegisterBenchmark("savgol_3200_order2_width11", [](benchmark::State &s) { smooth(s, 2, 11); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("savgol_3200_order4_width31", [](benchmark::State &s) { smooth(s, 4, 31); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
