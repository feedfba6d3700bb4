// Fingerprinting, comparing and merging fingerprints, on the spectra that
// peer_fingerprint.py writes into $BENCH_INPUT_DIR.
#include "benchsupport.h"
#include "fingerprintcomparison.h"
#include "spectrumfiles.h"

#include <benchmark/benchmark.h>

namespace {

RamanData<Wavenumbers> input(const char *name)
{
    return loadSpectrumDataFromCSV(benchInputPath(name));
}

SpectrumFingerprint fingerprintOf(const char *name)
{
    return SpectrumFingerprint(input(name), CorrelationParameters());
}

void fingerprint(benchmark::State &state)
{
    const RamanData<Wavenumbers> mixture = input("mixture.txt");
    // A spectrum of another length marks the case as skipped, and Google Benchmark then runs none
    // of the timed loop's iterations.
    if (mixture.x.size() != 3200)
        state.SkipWithError("unexpected point count");
    const CorrelationParameters p;
    for (auto _ : state)
        benchmark::DoNotOptimize(SpectrumFingerprint(mixture, p));
    // The peak count comes from one extra fingerprint built after the timed loop, so counting it
    // adds nothing to the measured time.
    state.counters["peaks"] = SpectrumFingerprint(mixture, p).peaks.size();
}
BENCHMARK(fingerprint)->Name("fingerprint_3200")->Unit(benchmark::kMicrosecond);

void compare(benchmark::State &state)
{
    const SpectrumFingerprint query = fingerprintOf("mixture.txt");
    const SpectrumFingerprint reference = fingerprintOf("mineral_a.txt");
    const CorrelationParameters p;
    for (auto _ : state)
        benchmark::DoNotOptimize(query.compare(reference, p));
    // The score is reported from one comparison outside the loop, next to the timing.
    state.counters["score"] = query.compare(reference, p).score;
}
BENCHMARK(compare)->Name("compare")->Unit(benchmark::kNanosecond);

// The inner step of the two-mineral search.
void combineAndCompare(benchmark::State &state)
{
    const SpectrumFingerprint query = fingerprintOf("mixture.txt");
    const SpectrumFingerprint a = fingerprintOf("mineral_a.txt");
    const SpectrumFingerprint b = fingerprintOf("mineral_b.txt");
    const CorrelationParameters p;
    // merged lives outside the loop and is passed as the output each iteration, so every timed
    // step merges a and b into the same object before the comparison.
    SpectrumFingerprint merged;
    for (auto _ : state) {
        combineFingerprints(a, b, merged);
        benchmark::DoNotOptimize(query.compare(merged, p));
    }
    // Uses the result of the last merge in the loop.
    state.counters["score"] = query.compare(merged, p).score;
}
BENCHMARK(combineAndCompare)->Name("combine_compare")->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
