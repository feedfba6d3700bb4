// The reference library at scale, on the synthetic libraries that
// peer_rlibrary.py writes into $BENCH_INPUT_DIR: loading (cold, building the
// cache archives, and warm), correlation of one query, and the two-mineral
// search with its scaling over threads and its cancel latency.
#include "benchsupport.h"
#include "pathmanager.h"
#include "rlibrary.h"
#include "spectrumfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <fstream>

namespace {

// Each spectrum in the .f64 inputs is 3,000 consecutive doubles.
constexpr int pointsPerSpectrum = 3000;

// Reads raw doubles in the machine's byte order. A missing file gives an empty vector. Trailing
// bytes that do not fill a whole double are dropped: 24,001 bytes give 3,000 values.
QVector<double> readRows(const char *name)
{
    QFile file(benchInputPath(name));
    QVector<double> values;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        values.resize(bytes.size() / int(sizeof(double)));
        std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * sizeof(double));
    }
    return values;
}

// Builds an x grid from 100 to 3099 in steps of 1, with y taken from slice index. For example,
// index 2 reads rows[6000..8999].
RamanData<Wavenumbers> row(const QVector<double> &rows, int index)
{
    RamanData<Wavenumbers> s;
    for (int i = 0; i < pointsPerSpectrum; ++i) {
        s.x.append(100.0 + i);
        s.y.append(rows[index * pointsPerSpectrum + i]);
    }
    return s;
}

// A library folder of n text spectra, written once per run.
QString libraryFolder(int n)
{
    // An existing folder is returned as it is, so the text spectra are written only when the
    // folder is first made.
    const QString folder = benchInputPath(qPrintable(QStringLiteral("library_%1").arg(n)));
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    const QVector<double> rows = readRows(qPrintable(QStringLiteral("library_%1.f64").arg(n)));
    for (int i = 0; i < n; ++i) {
        // QString::arg replaces every %1 with i, so i = 7 names the file
        // "Mineral7__R7__...__7.txt".
        const QString name = QStringLiteral("Mineral%1__R%1__Raman__532__0__unoriented__Raman_Data_Processed__%1.txt").arg(i);
        writeSpectrumText(row(rows, i), QDir(folder).filePath(name), QString());
    }
    return folder;
}

// Replaces all library paths with this one folder, so readLibraryFromDisk sees only these n
// spectra.
void useOnly(const QString &folder)
{
    PathManager::instance()->setLibraryPaths({LibraryPathEntry(folder, true, false, false, {})});
}

// Matches the line that starts with key; rfind(key, 0) == 0 is a prefix test. stoll skips the
// spaces and stops at " kB", so "VmRSS:   123456 kB" gives 123456. A missing key gives 0.
qint64 statusKiB(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::strlen(key)));
    }
    return 0;
}

// Hands freed memory back to the system first, so that the peak measures
// this load and not what earlier cases left in the allocator.
void resetPeakMemory()
{
    malloc_trim(0);
    // Writing "5" to clear_refs resets the peak resident size that VmHWM reports, so the read
    // after the load sees only this load's peak.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void load(benchmark::State &state, int n, bool cold)
{
    const QString folder = libraryFolder(n);
    useOnly(folder);
    qint64 peakKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A cold round deletes the cache archive, so the load rebuilds it. A warm round reads the
        // archive that is already there.
        if (cold)
            QFile::remove(folder + QStringLiteral("/cache.tar"));
        resetPeakMemory();
        const qint64 before = statusKiB("VmRSS:");
        state.ResumeTiming();
        {
            RLibrary library;
            library.readLibraryFromDisk();
            if (library.count() != n)
                state.SkipWithError("wrong entry count");
            // The peak is read inside the block, before the RLibrary is destroyed, and is taken as
            // growth over the resident size before the load.
            peakKiB = statusKiB("VmHWM:") - before;
        }
    }
    state.counters["peak_MB"] = double(peakKiB) / 1024.0;
    // The raw size is n × 3,000 points × 16 bytes (one x and one y double per point). For n = 1000
    // that is 48,000,000 bytes, about 45.8 MB.
    state.counters["spectra_MB"] = double(n) * pointsPerSpectrum * 16 / (1024.0 * 1024.0);
}

void correlations(benchmark::State &state, int n)
{
    useOnly(libraryFolder(n));
    RLibrary library;
    library.readLibraryFromDisk();
    // The library is loaded before the loop, so only computeCorrelations is timed, against the
    // first row of query.f64.
    const RamanData<Wavenumbers> query = row(readRows("query.f64"), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(library.computeCorrelations(query, ProcessingOptions(), 1, CorrelationParameters()));
}

SpectrumFingerprint mixtureFingerprint()
{
    return SpectrumFingerprint(RLibrary::prepareQuery(row(readRows("query.f64"), 0), {}, 2), CorrelationParameters());
}

// A library of the first n entries of the 5,000 one, in a folder of its own.
QString subsetFolder(int n)
{
    // The folders are keyed by n and cut from library_5000.f64. This file's only callers use n =
    // 500 and n = 2000.
    const QString folder = benchInputPath(qPrintable(QStringLiteral("subset_%1").arg(n)));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        const QVector<double> rows = readRows("library_5000.f64");
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("Mineral%1__R%1__Raman__532__0__unoriented__Raman_Data_Processed__%1.txt").arg(i);
            writeSpectrumText(row(rows, i), QDir(folder).filePath(name), QString());
        }
    }
    return folder;
}

void twoMinerals(benchmark::State &state, int n, int threads)
{
    useOnly(subsetFolder(n));
    RLibrary library;
    library.readLibraryFromDisk();
    const SpectrumFingerprint query = mixtureFingerprint();
    // The search runs on its own pool, not on the global one.
    QThreadPool *pool = twoMineralSearchPool();
    const int previous = pool->maxThreadCount();
    // The thread limit of the search pool is changed for this case and restored afterwards, so
    // later cases get the earlier limit back.
    pool->setMaxThreadCount(threads);
    for (auto _ : state)
        library.computeLinearCombinations(query, CorrelationParameters()).waitForFinished();
    pool->setMaxThreadCount(previous);
    // Reports n × n pairs per round as a rate. For n = 500 that is 250,000 pairs divided by the
    // round time.
    state.counters["pairs_per_s"] = benchmark::Counter(double(n) * n, benchmark::Counter::kIsIterationInvariantRate);
}

void cancelLatency(benchmark::State &state)
{
    useOnly(subsetFolder(2000));
    RLibrary library;
    library.readLibraryFromDisk();
    const SpectrumFingerprint query = mixtureFingerprint();
    for (auto _ : state) {
        auto future = library.computeLinearCombinations(query, CorrelationParameters());
        // The search runs for 100 ms first. Manual time leaves this wait out, so only the cancel
        // and the wait for finish are reported.
        QThread::msleep(100);
        QElapsedTimer timer;
        timer.start();
        future.cancel();
        future.waitForFinished();
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The settings folder is fixed before any case runs, so useOnly and RLibrary read the
    // benchmark's settings.
    useSettingsIn(benchInputPath("settings"));
    for (int n : {1000, 5000, 10000}) {
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("load_cold_%1").arg(n)), load, n, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("load_warm_%1").arg(n)), load, n, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("correlations_%1").arg(n)), correlations, n)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    const int cores = QThread::idealThreadCount();
    // Thread counts double while they stay below the core count, and the core count itself is
    // registered after the loop. With 12 cores this gives 1, 2, 4, 8, 12. With one core the loop
    // adds nothing.
    for (int threads = 1; threads < cores; threads *= 2)
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("two_minerals_500_threads_%1").arg(threads)),
                                     twoMinerals, 500, threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(qPrintable(QStringLiteral("two_minerals_500_threads_%1").arg(cores)), twoMinerals,
                                 500, cores)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("two_minerals_2000", twoMinerals, 2000, cores)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("two_minerals_cancel_latency", cancelLatency)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    return runBenchmarks(argc, argv);
}
