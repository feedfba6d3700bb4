// Storing and loading a measurement of five locations, each with a full
// 4656 x 3520 sensor frame, two camera pictures (JPEG) and its spectra, and
// the raw frame file alone beside numpy's tofile/fromfile. The frame comes
// from peer_savedata.py in $BENCH_INPUT_DIR; the pictures are made here.
#include "benchspectrum.h"
#include "benchsupport.h"
#include "savedata.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

constexpr int locationCount = 5;

QVector<quint16> readFrame()
{
    QFile file(benchInputPath("frame.raw"));
    QVector<quint16> frame(4656 * 3520);
    const qint64 bytes = qint64(frame.size()) * 2;
    if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char *>(frame.data()), bytes) != bytes)
        qFatal("missing benchmark input frame.raw");
    return frame;
}

const SaveData &measurement()
{
    static const SaveData data = [] {
        SaveData result;
        result.mutableMetadata()->collection_name = QStringLiteral("Benchmark");
        const QVector<quint16> frame = readFrame();
        for (int i = 0; i < locationCount; ++i) {
            SaveDataSector sector;
            sector.with_laser = benchCameraPicture(i);
            sector.without_laser = benchCameraPicture(i + 10);
            sector.exposure_data.rawSpectrum = benchSpectrum(i);
            sector.exposure_data.processedSpectrum = benchSpectrum(i + 5);
            sector.exposure_data.ccdRaw = frame;
            sector.exposure_data.calibrationLines.x = {512.25, 1800.5, 3900.75};
            sector.exposure_data.calibrationLines.y = {546.0746, 585.2488, 640.2248};
            sector.identification_data.mineral_final_identification = QStringLiteral("Quarz");
            result.addSector();
            result.updateCurrentSector(sector);
        }
        return result;
    }();
    return data;
}

// Stores into a fresh folder each round; removing it is not timed.
void storeRepeatedly(benchmark::State &state, SaveData &data, const char *folder)
{
    const QString parent = benchInputPath(folder);
    for (auto _ : state) {
        if (!data.storeToFolder(parent, QStringLiteral("M"), SaveData::allSectors))
            state.SkipWithError("store failed");
        state.PauseTiming();
        QDir(parent).removeRecursively();
        state.ResumeTiming();
    }
}

void store(benchmark::State &state)
{
    SaveData data = measurement();
    storeRepeatedly(state, data, "store");
}
BENCHMARK(store)->Name("store_5_locations")->Unit(benchmark::kMillisecond);

const QString &storedFolder()
{
    static const QString folder = [] {
        SaveData data = measurement();
        if (!data.storeToFolder(benchInputPath("stored"), QStringLiteral("M"), SaveData::allSectors))
            qFatal("cannot store the benchmark measurement");
        return data.path();
    }();
    return folder;
}

void load(benchmark::State &state, unsigned int parts)
{
    const QString folder = storedFolder();
    for (auto _ : state) {
        SaveData data;
        if (!data.load(folder, parts) || data.sectors().size() != locationCount)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(data);
    }
}
// Both sides run long enough for several rounds: a single round of the
// side that runs first measured mostly the machine's first touch of the
// 160 MB it had never used, which the other side then found ready.
constexpr double loadMinSeconds = 2.0;
BENCHMARK_CAPTURE(load, all, 7u)->Name("load_5_locations")->MinTime(loadMinSeconds)->Unit(benchmark::kMillisecond);

// The floor of loading everything: each file of the folder read once, the
// pictures decoded by QImage alone, all of it kept until the round ends as a
// loaded measurement keeps it (fresh memory costs page faults).
void loadFloor(benchmark::State &state)
{
    const QString folder = storedFolder();
    for (auto _ : state) {
        QVector<QImage> pictures;
        QVector<QByteArray> contents;
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".png"))) {
                pictures.append(QImage(path));
            } else if (!path.endsWith(QLatin1String(".pdf"))) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    contents.append(file.readAll());
            }
        }
        benchmark::DoNotOptimize(pictures);
        benchmark::DoNotOptimize(contents);
    }
}
BENCHMARK(loadFloor)->Name("load_5_locations@peer")->MinTime(loadMinSeconds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, metadata, 1u)->Name("load_metadata_only")->Unit(benchmark::kMillisecond);

// A catalogue-like measurement of many locations, metadata only: the
// folder made by peer_savedata.py.
void loadManyLocations(benchmark::State &state)
{
    const QString folder = benchInputPath("many");
    for (auto _ : state) {
        SaveData data;
        if (!data.load(folder, SaveData::PartMetadata) || data.sectors().size() != 20000)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(loadManyLocations)->Name("load_20000_locations")->Unit(benchmark::kMillisecond);

// The raw frame file of one location, written and read as the folder does.
void writeRawFrame(benchmark::State &state)
{
    SaveData data;
    data.addSector();
    SaveDataSector sector;
    sector.exposure_data.ccdRaw = measurement().sectors().first().exposure_data.ccdRaw;
    sector.identification_data.mineral_final_identification = QStringLiteral("Quarz");
    data.updateCurrentSector(sector);
    storeRepeatedly(state, data, "frame");
}
BENCHMARK(writeRawFrame)->Name("store_one_frame")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
