// Building and reading the cache archive of a library folder of 5000 text
// spectra of 3000 points that peer_librarycache.py writes (with an archive of
// its own) into $BENCH_INPUT_DIR/library.
#include "benchsupport.h"
#include "librarycache.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

constexpr int spectrumCount = 5000;

QString libraryFolder()
{
    return benchInputPath("library");
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).simplified().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts a new peak-memory measurement.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Memory of holding all entries. Runs once and first, before the other
// cases have grown the heap.
void holdEntries(benchmark::State &state)
{
    for (auto _ : state) {
        const double before = statusMegabytes("VmRSS:");
        resetPeakMemory();
        const QVector<RamanLibrarySpectrum> entries = loadLibraryCache(libraryFolder());
        state.counters["peak_MB"] = statusMegabytes("VmHWM:");
        state.counters["held_MB"] = statusMegabytes("VmRSS:") - before;
        state.counters["base_MB"] = before;
        if (entries.size() != spectrumCount)
            state.SkipWithError("unexpected entry count");
    }
}
BENCHMARK(holdEntries)->Name("hold_5000_entries")->Iterations(1)->Unit(benchmark::kMillisecond);

void readCache(benchmark::State &state)
{
    for (auto _ : state) {
        const QVector<RamanLibrarySpectrum> entries = loadLibraryCache(libraryFolder());
        if (entries.size() != spectrumCount)
            state.SkipWithError("unexpected entry count");
    }
}
BENCHMARK(readCache)->Name("read_cache_5000x3000")->Unit(benchmark::kMillisecond);

void buildCache(benchmark::State &state)
{
    for (auto _ : state) {
        if (!rebuildLibraryCache(libraryFolder()))
            state.SkipWithError("build failed");
    }
}
BENCHMARK(buildCache)->Name("build_cache_5000x3000")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
