// Reading and writing spectrum text files, on the inputs that
// peer_spectrumfiles.py writes into $BENCH_INPUT_DIR.
#include "spectrumfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

QString inputPath(const char *name)
{
    return QDir(qEnvironmentVariable("BENCH_INPUT_DIR")).filePath(QLatin1String(name));
}

void loadText(benchmark::State &state)
{
    const QString path = inputPath("spectrum.txt");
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
    const RamanData<Wavenumbers> data = loadSpectrumDataFromCSV(inputPath("spectrum.txt"));
    const QString path = inputPath("written.txt");
    for (auto _ : state) {
        if (!writeSpectrumText(data, path, QString()))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(writeText)->Name("write_text_5000")->Unit(benchmark::kMicrosecond);

void rebinToCommonGrid(benchmark::State &state)
{
    const RamanData<Wavenumbers> data = loadSpectrumDataFromCSV(inputPath("spectrum.txt"));
    for (auto _ : state)
        benchmark::DoNotOptimize(data.rebinnedToCommonGrid());
}
BENCHMARK(rebinToCommonGrid)->Name("rebin_5000")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
