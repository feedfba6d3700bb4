// Installing a downloaded library archive of 5000 RRUFF text spectra of 1500
// points that peer_libraryinstall.py writes to $BENCH_INPUT_DIR/data.zip:
// extraction and cache, as the download dialog's installation job does it.
#include "benchsupport.h"
#include "librarycache.h"
#include "libraryinstallation.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

void installArchive(benchmark::State &state)
{
    const QString folder = benchInputPath("installed");
    const std::atomic<bool> notCancelled{false};
    const LibraryPathEntry library(folder, true, false, true,
                                   {{QStringLiteral("install-handler"), QStringLiteral("rruff-zip")}});
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder) || !QFile::copy(benchInputPath("data.zip"), folder + "/data.zip"))
            state.SkipWithError("cannot prepare the library folder");
        state.ResumeTiming();
        if (!installLibraryArchive(library, folder + "/data.zip", [](const QString &, int) {}, notCancelled))
            state.SkipWithError("installation failed");
    }
    if (loadLibraryCache(folder).size() != 5000)
        state.SkipWithError("unexpected entry count");
}
BENCHMARK(installArchive)->Name("install_archive_5000x1500")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
