// Savitzky-Golay smoothing of a 3,200-point spectrum from
// peer_savitzkygolay.py's input in $BENCH_INPUT_DIR.
#include "benchsupport.h"
#include "savitzkygolay.h"
#include "spectrumfiles.h"

#include <benchmark/benchmark.h>

namespace {

// The input is loaded once, outside the rounds. SkipWithError on a wrong point count stops the
// timed loop from running.
void smooth(benchmark::State &state, int order, int width)
{
    const RamanData<Wavenumbers> data =
        loadSpectrumDataFromCSV(benchInputPath("spectrum.txt"));
    if (data.y.size() != 3200)
        state.SkipWithError("missing input");
    for (auto _ : state)
        benchmark::DoNotOptimize(savitzkyGolaySmoothed(data.y, {order, width, 1.0}));
}

} // namespace

int main(int argc, char **argv)
{
    // Each lambda fixes one order and width pair, so the two cases differ only in these
    // parameters.
    benchmark::RegisterBenchmark("savgol_3200_order2_width11", [](benchmark::State &s) { smooth(s, 2, 11); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("savgol_3200_order4_width31", [](benchmark::State &s) { smooth(s, 4, 31); })
        ->Unit(benchmark::kMicrosecond);
    return runBenchmarks(argc, argv);
}
