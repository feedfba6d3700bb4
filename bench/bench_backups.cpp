// Backups of a measurement as Orvex makes them: after each exposure the
// whole measurement is stored into its backup folder and the previous one
// goes to the overwritten backups. Each point holds a sensor frame, its
// greyscale picture, two camera pictures (1944 x 1224 JPEG), spectra and
// its summary.
//
// backup_<n>_points: one backup after a new exposure of the last of n
// points, with full-sensor frames (4656 x 3520, 32 MB), beside its peer, a
// plain copy of the whole measurement folder ("<case>@peer").
// series_40_points: the backups of a series of 40 exposures, one new point
// each, with 1024 x 1024 frames (2 MB), beside the same series backed up by
// plain copies of the whole measurement; series_40_full_sensor: the same
// with full-sensor frames, without peer (its copies would write 37 GB). The
// counters give the disk space that the backups take per measurement size
// (backups_per_measurement) and what plain copies of each backup would take
// (copies_per_measurement).
// user_series_40_points: 40 points measured as the user does, with 1024 x
// 1024 frames: the exposure and its unsaved backup, the save (which removes
// that backup), the next location and its unsaved backup; beside the plain
// copies of series_40_points. Counters: the disk space of all backups per
// measurement size (backups_per_measurement, each file once, also one shared
// with the measurement), what they add to the measurement's own
// (added_per_measurement), and the mean time of the first and of the last
// five saves (first_saves_ms, last_saves_ms).
#include "backups.h"
#include "benchspectrum.h"
#include "benchsupport.h"
#include "copydirectory.h"
#include "savedata.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <utility>

#include <sys/stat.h>

namespace {

QString overwrittenBackups()
{
    return backupBasePath() + QStringLiteral("overwritten");
}

constexpr int fullWidth = 4656;
constexpr int fullHeight = 3520;
constexpr int seriesSide = 1024;
constexpr int seriesPoints = 40;

QVector<quint16> frame(int width, int height, int seed)
{
    QVector<quint16> pixels(width * height);
    quint32 state = 2463534242u + quint32(seed);
    for (int i = 0; i < pixels.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixels[i] = quint16(900 + state % 200 + (i % width >= 2000 && i % width < 2010 ? 20000 : 0));
    }
    return pixels;
}

QImage frameImage(const QVector<quint16> &pixels, int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = uchar(pixels.at(y * width + x) >> 8);
    }
    return image;
}

// A picture of its own for the point seed: one pixel of picture marks it.
QImage markedPicture(const QImage &picture, int seed)
{
    QImage marked = picture.copy();
    marked.setPixel(0, 0, qRgb(seed % 256, seed / 256 % 256, 7));
    return marked;
}

// A point exposed with a frame of width x height. Points share how their
// pictures and frames are made (for speed), but each has content of its
// own, as exposures of different places do: a store that shares files by
// content finds nothing to share between them.
SaveDataSector point(int width, int height, int seed)
{
    static QHash<int, std::pair<QVector<quint16>, QImage>> frames;
    if (!frames.contains(width)) {
        const QVector<quint16> pixels = frame(width, height, width);
        frames.insert(width, {pixels, frameImage(pixels, width, height)});
    }
    static const QImage withLaser = benchCameraPicture(1);
    static const QImage withoutLaser = benchCameraPicture(2);
    SaveDataSector sector;
    QVector<quint16> pixels = frames.value(width).first;
    pixels[0] = quint16(seed);
    QImage sensorPicture = frames.value(width).second.copy();
    sensorPicture.setPixel(0, 0, qRgb(seed % 256, seed % 256, seed % 256));
    sector.with_laser = markedPicture(withLaser, seed);
    sector.without_laser = markedPicture(withoutLaser, seed);
    sector.ccd_raw = sensorPicture;
    sector.exposure_data.exp_time = 10;
    sector.exposure_data.rawSpectrum = benchSpectrum(seed);
    sector.exposure_data.processedSpectrum = benchSpectrum(seed + 5);
    sector.exposure_data.ccdRaw = pixels;
    sector.exposure_data.calibrationLines.x = {512.25, 1800.5, 3900.75};
    sector.exposure_data.calibrationLines.y = {546.0746, 585.2488, 640.2248};
    sector.identification_data.mineral_final_identification = QStringLiteral("Quarz");
    return sector;
}

SaveData emptyMeasurement()
{
    SaveData data;
    data.mutableMetadata()->collection_name = QStringLiteral("Benchmark");
    data.mutableMetadata()->overview = benchCameraPicture(3);
    return data;
}

void addPoint(SaveData &data, int width, int height)
{
    data.addSector();
    data.updateCurrentSector(point(width, height, data.sectors().size()));
}

// Bytes that the files below the folders take on disk, each file once
// however many links it has.
double diskBytes(const QStringList &folders)
{
    QSet<QPair<quint64, quint64>> seen;
    double bytes = 0;
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            struct stat status;
            if (::lstat(QFile::encodeName(it.next()).constData(), &status) != 0)
                continue;
            const QPair<quint64, quint64> id(quint64(status.st_dev), quint64(status.st_ino));
            if (!seen.contains(id)) {
                seen.insert(id);
                bytes += double(status.st_blocks) * 512.0;
            }
        }
    }
    return bytes;
}

// The measurement of n full-sensor points, stored once in its backup folder.
struct StoredMeasurement
{
    SaveData data;
    QString parent;
};

StoredMeasurement &stored(int points)
{
    static QHash<int, StoredMeasurement> measurements;
    if (!measurements.contains(points)) {
        StoredMeasurement measurement{emptyMeasurement(),
                                      benchInputPath("backups") + QStringLiteral("/%1").arg(points)};
        for (int i = 0; i < points; ++i)
            addPoint(measurement.data, fullWidth, fullHeight);
        if (!measurement.data.storeToFolder(measurement.parent, QStringLiteral("M"), SaveData::allSectors))
            qFatal("cannot store the benchmark measurement");
        measurements.insert(points, measurement);
    }
    return measurements[points];
}

// A new exposure of the last point, then its backup; the folder it replaces
// goes to the overwritten backups, which are removed untimed.
void backup(benchmark::State &state, int points)
{
    StoredMeasurement &measurement = stored(points);
    SaveData &data = measurement.data;
    for (auto _ : state) {
        data.updateSector(points - 1, point(fullWidth, fullHeight, points));
        if (!data.storeToFolder(measurement.parent, QStringLiteral("M"), SaveData::allSectors))
            state.SkipWithError("backup failed");
        state.PauseTiming();
        QDir(overwrittenBackups()).removeRecursively();
        state.ResumeTiming();
    }
}

// The measurement's folder copied whole.
void plainCopy(benchmark::State &state, int points)
{
    const QString source = stored(points).data.path();
    const QString copy = benchInputPath("copy");
    for (auto _ : state) {
        if (!copyDirectory(source, copy))
            state.SkipWithError("copy failed");
        state.PauseTiming();
        QDir(copy).removeRecursively();
        state.ResumeTiming();
    }
}

// The series of backups from one point to seriesPoints; of the plain copies
// only the disk space is counted, from the folder after each backup.
void series(benchmark::State &state, int width, int height)
{
    const QString root = benchInputPath("series");
    double copiesBytes = 0;
    double backupsBytes = 0;
    double measurementBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(root).removeRecursively();
        QDir(overwrittenBackups()).removeRecursively();
        SaveData data = emptyMeasurement();
        state.ResumeTiming();
        copiesBytes = 0;
        for (int i = 0; i < seriesPoints; ++i) {
            addPoint(data, width, height);
            if (!data.storeToFolder(root, QStringLiteral("M"), SaveData::allSectors))
                state.SkipWithError("backup failed");
            state.PauseTiming();
            copiesBytes += diskBytes({data.path()});
            state.ResumeTiming();
        }
        state.PauseTiming();
        backupsBytes = diskBytes({root, overwrittenBackups()});
        measurementBytes = diskBytes({data.path()});
        state.ResumeTiming();
    }
    state.counters["measurement_MB"] = measurementBytes / 1e6;
    state.counters["backups_MB"] = backupsBytes / 1e6;
    state.counters["backups_per_measurement"] = backupsBytes / measurementBytes;
    state.counters["copies_per_measurement"] = copiesBytes / measurementBytes;
}

double meanOf(const QVector<double> &values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return values.isEmpty() ? 0 : sum / values.size();
}

// The series measured point by point as the user does; the unsaved backups
// are waited for as part of the time.
void userSeries(benchmark::State &state)
{
    const QString saveFolder = benchInputPath("userseries");
    const auto waitForBackups = [] { QThreadPool::globalInstance()->waitForDone(); };
    constexpr int counted = 5;
    double backupsBytes = 0;
    double addedBytes = 0;
    double measurementBytes = 0;
    QVector<double> saveMilliseconds;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(saveFolder).removeRecursively();
        QDir(backupBasePath()).removeRecursively();
        SaveData data = emptyMeasurement();
        data.addSector();
        saveMilliseconds.clear();
        state.ResumeTiming();
        for (int i = 1; i <= seriesPoints; ++i) {
            data.updateCurrentSector(point(seriesSide, seriesSide, i));
            data.backupUnsaved();
            waitForBackups();
            QElapsedTimer save;
            save.start();
            if (!data.store(saveFolder, SaveData::allSectors))
                state.SkipWithError("save failed");
            saveMilliseconds.append(save.nsecsElapsed() / 1e6);
            data.removeBackup();
            data.backupUnsaved();
            data.addSector();
            waitForBackups();
        }
        state.PauseTiming();
        measurementBytes = diskBytes({data.path()});
        backupsBytes = diskBytes({backupBasePath()});
        addedBytes = diskBytes({data.path(), backupBasePath()}) - measurementBytes;
        state.ResumeTiming();
    }
    state.counters["measurement_MB"] = measurementBytes / 1e6;
    state.counters["backups_MB"] = backupsBytes / 1e6;
    state.counters["backups_per_measurement"] = backupsBytes / measurementBytes;
    state.counters["added_per_measurement"] = addedBytes / measurementBytes;
    state.counters["first_saves_ms"] = meanOf(saveMilliseconds.mid(0, counted));
    state.counters["last_saves_ms"] = meanOf(saveMilliseconds.mid(saveMilliseconds.size() - counted));
}

// The same series backed up by plain copies of the whole measurement: the
// folder of i points (taken from a stored one of all points) copied whole.
void seriesByCopies(benchmark::State &state)
{
    const QString source = benchInputPath("seriessource");
    {
        SaveData data = emptyMeasurement();
        for (int i = 0; i < seriesPoints; ++i)
            addPoint(data, seriesSide, seriesSide);
        if (!data.storeToFolder(source, QStringLiteral("M"), SaveData::allSectors))
            qFatal("cannot store the benchmark measurement");
    }
    const QString copies = benchInputPath("copies");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        state.ResumeTiming();
        for (int i = 1; i <= seriesPoints; ++i) {
            const QString copy = copies + QStringLiteral("/%1").arg(i);
            const QString from = source + QStringLiteral("/M/");
            const auto copyFile = [&](const QString &name) { return QFile::copy(from + name, copy + '/' + name); };
            bool copied = QDir().mkdir(copy) && copyFile(QStringLiteral("metadata.json"))
                          && copyFile(QStringLiteral("Overview.jpg"));
            for (int k = 1; copied && k <= i; ++k) {
                const QString location = QStringLiteral("Location%1").arg(k);
                copied = copyDirectory(from + location, copy + '/' + location);
            }
            if (!copied)
                state.SkipWithError("copy failed");
        }
    }
    QDir(copies).removeRecursively();
}

} // namespace

BENCHMARK_CAPTURE(backup, ten, 10)->Name("backup_10_points")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(plainCopy, ten, 10)->Name("backup_10_points@peer")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(backup, forty, 40)->Name("backup_40_points")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(plainCopy, forty, 40)->Name("backup_40_points@peer")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(series, small, seriesSide, seriesSide)
    ->Name("series_40_points")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(seriesByCopies)->Name("series_40_points@peer")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(userSeries)->Name("user_series_40_points")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(seriesByCopies)->Name("user_series_40_points@peer")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(series, full, fullWidth, fullHeight)
    ->Name("series_40_full_sensor")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char **argv)
{
    // The overwritten backups go below the input folder.
    qputenv("XDG_DATA_HOME", benchInputPath("data").toLocal8Bit());
    return runBenchmarks(argc, argv);
}
