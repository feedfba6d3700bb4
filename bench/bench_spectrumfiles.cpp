// Reading and writing spectrum text files, on the inputs that
// peer_spectrumfiles.py writes into $BENCH_INPUT_DIR.
#include "benchsupport.h"
#include "spectrumfiles.h"

#include <benchmark/benchmark.h>

namespace {

// Each round parses the whole file again. A file that does not give 5,000 points marks the case as
// failed.
void loadText(benchmark::State &state)
{
    const QString path = benchInputPath("spectrum.txt");
    for (auto _ : state) {
        const RamanData<Wavenumbers> data = loadSpectrumDataFromCSV(path);
        if (data.x.size() != 5000)
            state.SkipWithError("unexpected point count");
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(loadText)->Name("load_text_5000")->Unit(benchmark::kMicrosecond);

void writeText(benchmark::State &state)
{
    const RamanData<Wavenumbers> data = loadSpectrumDataFromCSV(benchInputPath("spectrum.txt"));
    const QString path = benchInputPath("written.txt");
    for (auto _ : state) {
        // Every round overwrites the same output file, so the rounds time repeated writes of one
        // 5,000-point spectrum.
        if (!writeSpectrumText(data, path, QString()))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(writeText)->Name("write_text_5000")->Unit(benchmark::kMicrosecond);

void rebinToCommonGrid(benchmark::State &state)
{
    const RamanData<Wavenumbers> data = loadSpectrumDataFromCSV(benchInputPath("spectrum.txt"));
    // The input is loaded once and is const, so every round rebins the same spectrum.
    for (auto _ : state)
        benchmark::DoNotOptimize(data.rebinnedToCommonGrid());
}
BENCHMARK(rebinToCommonGrid)->Name("rebin_5000")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
