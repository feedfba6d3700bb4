// Opening the report dialog of one point (the fifth) in Dorrit's display of
// a measurement of ten points, each with a full 4656 x 3520 sensor frame,
// its sensor picture, a camera picture and its spectra, until the dialog is
// up; beside loading a measurement folder that holds that one point alone
// (case "@peer"). The counter peak_mb is how far the program's peak memory
// rose above its size before the opening. The folders are made here.
#include "benchsupport.h"
#include "generatereportdialog.h"
#include "savedata.h"
#include "savedatadisplaywidget.h"
#include "savedatamodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int pointCount = 10;
constexpr int reportedRow = 4;
const QSize sensorSize(4656, 3520);

QVector<quint16> sensorFrame()
{
    QVector<quint16> frame(sensorSize.width() * sensorSize.height());
    quint32 noise = 3;
    for (int i = 0; i < frame.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        frame[i] = quint16(900 + (noise >> 24) % 200 + (i % sensorSize.width() / 10 == 200 ? 20000 : 0));
    }
    return frame;
}

// As the control program keeps it: the frame's high bytes.
QImage sensorPicture(const QVector<quint16> &frame)
{
    QImage image(sensorSize, QImage::Format_Grayscale8);
    for (int y = 0; y < sensorSize.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < sensorSize.width(); ++x)
            line[x] = uchar(frame[y * sensorSize.width() + x] >> 8);
    }
    return image;
}

RamanData<Wavenumbers> spectrum(int seed)
{
    RamanData<Wavenumbers> data;
    for (int i = 0; i < sensorSize.width() - 1; ++i) {
        data.x.append(-150.0 + i * 0.8123);
        data.y.append(1000.0 + 800.0 * std::exp(-std::pow((i - 1500 - seed) / 9.0, 2)));
    }
    return data;
}

SaveDataSector point(int seed, const QVector<quint16> &frame, const QImage &sensor)
{
    SaveDataSector sector;
    sector.with_laser = benchCameraPicture(seed);
    sector.ccd_raw = sensor;
    sector.exposure_data.exp_time = 10;
    sector.exposure_data.rawSpectrum = spectrum(seed);
    sector.exposure_data.processedSpectrum = spectrum(seed + 5);
    sector.exposure_data.ccdRaw = frame;
    sector.identification_data.mineral_suggested_auto = QStringLiteral("Quarz");
    sector.identification_data.mineral_final_identification = QStringLiteral("Quarz");
    return sector;
}

// The stored folders of the ten points and of the reported point alone.
struct Folders
{
    QString measurement;
    QString pointAlone;
};

const Folders &folders()
{
    static const Folders stored = [] {
        const QVector<quint16> frame = sensorFrame();
        const QImage sensor = sensorPicture(frame);
        SaveData all;
        SaveData alone;
        for (int i = 0; i < pointCount; ++i) {
            all.addSector();
            all.updateCurrentSector(point(i, frame, sensor));
        }
        alone.addSector();
        alone.updateCurrentSector(point(reportedRow, frame, sensor));
        // Fresh folders: one stored over would go to the backups.
        QDir(benchInputPath("stored")).removeRecursively();
        if (!all.storeToFolder(benchInputPath("stored"), QStringLiteral("Ten"), SaveData::allSectors)
            || !alone.storeToFolder(benchInputPath("stored"), QStringLiteral("One"), SaveData::allSectors))
            qFatal("cannot store the benchmark measurements");
        return Folders{all.path(), alone.path()};
    }();
    return stored;
}

// A line of /proc/self/status in MB, 0 where there is none.
double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

// Starts the peak memory anew at the present size (Linux 4.0 on).
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

void openReportDialog(benchmark::State &state)
{
    SaveDataModel model;
    if (!model.load(folders().measurement) || model.rowCount() != pointCount) {
        state.SkipWithError("the measurement does not load");
        return;
    }
    SaveDataDisplayWidget widget;
    widget.resize(900, 600);
    widget.setModel(&model);
    widget.show();
    auto *tree = widget.findChild<QTreeView *>(QStringLiteral("treeView"));
    tree->selectionModel()->select(model.index(reportedRow, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();

    double peakGrowth = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        bool shown = false;
        const double before = statusMegabytes("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();
        // Runs in the dialog's event loop once it is up.
        QTimer::singleShot(0, [&shown] {
            if (auto *dialog = qobject_cast<GenerateReportDialog *>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        widget.generateReportAdvancedSelected();
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, statusMegabytes("VmHWM:") - before);
        if (!shown)
            state.SkipWithError("no report dialog");
        state.ResumeTiming();
    }
    state.counters["peak_mb"] = peakGrowth;
}
BENCHMARK(openReportDialog)->Name("report_dialog_10_points")->Unit(benchmark::kMillisecond)->UseRealTime();

void loadPointAlone(benchmark::State &state)
{
    const QString folder = folders().pointAlone;
    for (auto _ : state) {
        SaveData data;
        if (!data.load(folder, SaveData::PartMetadata | SaveData::PartPictures | SaveData::PartData)
            || data.sectors().size() != 1)
            state.SkipWithError("the point does not load");
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(loadPointAlone)->Name("report_dialog_10_points@peer")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    useSettingsIn(benchInputPath("settings"));
    return runBenchmarks(argc, argv);
}
