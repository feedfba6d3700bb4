// Series of exposures in Orvex as a user takes them, while the cores are
// kept busy beside them (three threads per core spinning on arithmetic for
// the whole run). Each case counts what a user would find lost, and a
// one-line summary of each goes to stderr ("link drops (0), false "antwortet
// nicht" ends (0), lost exposures (0)" when nothing was lost).
// - "exposure_series_<N>": the main window on the simulated instrument:
//   exposure mode, the most sensitive filter, the window's shortest exposure
//   time (1 s, it counts whole seconds), then for each exposure "Aufnahme
//   starten", its frame and its end, a check that it was kept (the window
//   shows no failure or discard text and the current location holds the
//   frame), its brightness (the peak of its stored raw spectrum above the
//   spectrum's median), "Neue Messung"; after every 10th exposure the
//   measurement is saved and the next specimen begins ("Neue Probe"), so the
//   window holds the frames of ten locations at most. Before the series, one
//   exposure with the blocking filter (ND 3.0) chosen shows how bright a
//   frame of the blocked beam is. The wall time per exposure; counters:
//   exposures asked, frames kept, lost (asked and not kept, whatever the
//   reason), card link drops (the controller's disconnected), "antwortet
//   nicht" (exposures during which the window said the camera does not
//   answer; no camera fault is injected, so every one is false), modes
//   ended by themselves (the device reaching any mode but the exposure's
//   own two or the transition between them), dark frames (kept, below half
//   the series' median brightness or at most twice the blocked beam's),
//   failed saves. A loss is counted and shown, never ends the case.
// - "exposure_series_<N>@peer": as many exposures of 1 s of the device
//   alone, without the window (switch, startExposure, frame, switch back).
// - "device_series_<N>_200ms": as many exposures of 0.2 s of the device
//   alone. Counters: exposures asked, frames kept (delivered and not
//   disturbed), lost, card link drops, "antwortet nicht" (modes the device
//   ended for a silent spectral camera, each of which the window says with
//   those words; all false).
// - "day_series_20_full_sensor": a specimen's 20 full-sensor points as a
//   user measures them (exposure, save, "Neue Messung"), with a comment
//   edited and saved by Dorrit (a program of its own) after the 7th and the
//   14th save. Counters: the measurement's size (measurement_MB), the bytes
//   of the backups' own files, those whose inode is not in the measurement
//   (backups_own_MB, of Orvex's and Dorrit's backups), their ratio
//   (backups_per_measurement), the mean time of the first and the last
//   three saves (first_saves_ms, last_saves_ms) and failed Dorrit saves.
// N is 30, a short series for `make bench`; BENCH_EXPOSURES=<n> asks for n,
// the long series is 300 (`make bench BENCH_EXPOSURES=300`). Each case runs
// once; on a busy machine an exposure takes a few seconds, and each save of
// the window's series tens of seconds.
#include "asi1600mmc.h"
#include "benchsupport.h"
#include "controllerinterface.h"
#include "mainwindow.h"
#include "pathmanager.h"
#include "pendingmotion.h"
#include "ramanspectrometerdevice.h"
#include "sampledatadialog.h"
#include "savedatamodel.h"
#include "sharedresources.h"
#include "simulatedinstrument.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QDirIterator>
#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;
using Mode = RamanSpectrometerDevice::OperationMode;
constexpr int defaultExposures = 30;
constexpr int windowExposureSeconds = 1; // the window's shortest
constexpr int shortExposureUs = 200000;
constexpr int loadsPerCore = 3;
constexpr int exposuresPerSave = 10;
constexpr double sensitiveDensity = 0.0; // the most sensitive filter, the window's first
constexpr double blockingDensity = 3.0;
// Long enough for a reconnection of the card with its referencing.
constexpr int waitLimit = 90000; // ms

int exposureCount()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("BENCH_EXPOSURES", &ok);
    return ok && asked > 0 ? asked : defaultExposures;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Threads spinning on arithmetic while it lives, loadsPerCore for each core.
class CoreLoad
{
public:
    CoreLoad()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores * loadsPerCore; ++i)
            threads.emplace_back([this] { spin(); });
    }
    ~CoreLoad()
    {
        stopping = true;
        for (std::thread &thread : threads)
            thread.join();
    }

private:
    void spin() const
    {
        double x = 1.0;
        while (!stopping.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 1000; ++i)
                x = x * 1.0000001 + 1e-7;
            benchmark::DoNotOptimize(x);
        }
    }

    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
};

// HOME and the XDG folders in folder, so that settings, backups and logs
// stay out of the user's own.
void keepHomeIn(const QString &folder)
{
    const QByteArray home = QFile::encodeName(QDir(folder).absolutePath());
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
}

// Answers the modal dialogs a user would: confirms the specimen data, and
// closes message boxes, keeping their texts, and saves over Dorrit's
// version when asked.
class DialogAnswerer
{
public:
    DialogAnswerer()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] { answer(); });
        poll.start(25);
    }
    QStringList boxes;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<SampleDataDialog *>(modal)) {
            dialog->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // The empty library is announced at every start.
            if (box->windowTitle() != QLatin1String("Keine Raman-Bibliothek"))
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            // A save after Dorrit's replaces Dorrit's version, as the user chooses.
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::AcceptRole) {
                    button->click();
                    return;
                }
            }
            box->accept();
        }
    }

    QTimer poll;
};

// Waits for a motion's end; true when it succeeded in time.
bool succeeds(PendingMotion *motion)
{
    QObject context;
    bool done = false;
    bool result = false;
    QObject::connect(motion, &PendingMotion::completed, &context, [&](bool success) {
        done = true;
        result = success;
    });
    return QTest::qWaitFor([&] { return done; }, waitLimit) && result;
}

// Counts the spectral camera's exposure frames, delivered to this thread.
class FrameCounter : public QObject
{
public:
    explicit FrameCounter(ASI1600MMC *camera)
    {
        connect(camera, &ASI1600MMC::aciqusitionFinished, this, [this](QSize, QVector<uint16_t>, bool video) {
            if (!video)
                ++frames;
        });
    }
    int frames = 0;
};

// What the series lost of its exposures, told by the card's and the device's signals.
class LossWatch : public QObject
{
public:
    explicit LossWatch(RamanSpectrometerDevice *device)
    {
        connect(device->motorController(), &ControllerInterface::disconnected, this, [this] { ++linkDrops; });
        connect(device, &RamanSpectrometerDevice::stateReached, this, [this](Mode mode) {
            if (mode != RamanSpectrometerDevice::ModeAcquisition
                && mode != RamanSpectrometerDevice::ModeAcquisitionActive
                && mode != RamanSpectrometerDevice::ModeInTransition)
                ++modesEnded;
        });
        connect(device, &RamanSpectrometerDevice::modeEndedForSilentCamera, this, [this] { ++silentCameraEnds; });
    }
    int linkDrops = 0;
    int modesEnded = 0;
    int silentCameraEnds = 0;
};

// The status bar's messages since the last take(): every text the window's
// failure area shows newly appears there.
class SaidTexts : public QObject
{
public:
    explicit SaidTexts(QStatusBar *statusBar)
    {
        connect(statusBar, &QStatusBar::messageChanged, this, [this](const QString &text) {
            if (!text.isEmpty())
                said << text;
        });
    }
    QStringList take() { return std::exchange(said, {}); }

private:
    QStringList said;
};

// Words of the window for a spectral camera that does not answer.
bool saysNoAnswer(const QString &text)
{
    return text.contains(QLatin1String("antwortet nicht"));
}

void printLosses(QTextStream &out, int linkDrops, int noAnswer, int lost)
{
    out << "link drops (" << linkDrops << "), false \"antwortet nicht\" ends (" << noAnswer << "), lost exposures ("
        << lost << ")";
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The spectrum's highest line above its median.
double lineHeight(const QVector<double> &spectrum)
{
    if (spectrum.isEmpty())
        return 0.0;
    return *std::max_element(spectrum.begin(), spectrum.end()) - median({spectrum.begin(), spectrum.end()});
}

struct Rig
{
    QTemporaryDir folder;
    std::unique_ptr<DialogAnswerer> answerer;
    std::unique_ptr<RamanSpectrometerDevice> device;
    std::unique_ptr<MainWindow> window;

    bool startDevice()
    {
        useSettingsIn(folder.path());
        PathManager::instance()->setSavePath(folder.filePath(QStringLiteral("saved")));
        answerer = std::make_unique<DialogAnswerer>();
        startSimulatedInstrument();
        initSharedResources();
        const QString path = folder.filePath(QStringLiteral("hardware.json"));
        if (!QFile::copy(QStringLiteral(":/hardware-default-config.json"), path))
            return false;
        device = std::make_unique<RamanSpectrometerDevice>(path);
        return QTest::qWaitFor([this] { return device->isConnected() && !device->isBusy(); }, waitLimit);
    }

    bool openWindow()
    {
        window = std::make_unique<MainWindow>(device.get());
        window->show();
        return settled(RamanSpectrometerDevice::ModeNone);
    }

    bool settled(Mode mode)
    {
        return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitLimit);
    }
};

Rig &rig()
{
    static Rig instance;
    return instance;
}

// What the series counted.
struct SeriesCounts
{
    int asked = 0;
    int kept = 0;
    int noAnswer = 0; // exposures during which the window said the camera does not answer
    int savesFailed = 0;
    std::vector<double> brightness; // of the kept frames
    QStringList lossTexts;          // the first texts of lost exposures

    // blocked: the brightness of a frame of the blocked beam.
    int dark(double blocked) const
    {
        const double half = median(brightness) / 2.0;
        return int(std::count_if(brightness.begin(), brightness.end(),
                                 [half, blocked](double b) { return b < half || b <= 2.0 * blocked; }));
    }
};

// The user's exposures in the main window, one location each.
class ExposureSeries
{
public:
    explicit ExposureSeries(Rig &rig)
        : device(rig.device.get())
        , window(rig.window.get())
        , model(window->findChild<SaveDataModel *>())
        , start(child<QPushButton>(window, "ButtStartSingleShot"))
        , filters(child<QComboBox>(window, "cBoxSensitivity"))
        , failure(child<QLabel>(window, "labelFailure"))
        , saveButton(child<QToolButton>(window, "tButtSave"))
        , frames(device->spectralCamera())
        , said(window->statusBar())
    {
    }

    bool enterExposureMode()
    {
        filters->setCurrentIndex(0);
        window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
        child<QSpinBox>(window, "sBoxExposureTime")->setValue(windowExposureSeconds);
        return readyToStart();
    }

    // The brightness of one exposure with the blocking filter chosen, in a
    // location of its own; 0 when it was not kept.
    double blockedBeamBrightness()
    {
        const int chosen = filters->currentIndex();
        filters->setCurrentIndex(filters->findData(blockingDensity));
        SeriesCounts reference;
        if (filters->currentIndex() >= 0)
            expose(reference);
        filters->setCurrentIndex(chosen);
        newMeasurement();
        return reference.brightness.empty() ? 0.0 : reference.brightness.front();
    }

    void expose(SeriesCounts &counts)
    {
        ++counts.asked;
        said.take();
        if (!exposureModeAgain()) {
            noteLoss(counts, QStringLiteral("exposure mode not reached"));
            return;
        }
        const int before = frames.frames;
        start->click();
        const bool ended = QTest::qWaitFor([&] { return (frames.frames > before || !lossText().isEmpty()) && idle(); },
                                           waitLimit);
        const QStringList texts = said.take() << failure->text();
        if (std::any_of(texts.begin(), texts.end(), saysNoAnswer))
            ++counts.noAnswer;
        const QString lost = lossText();
        if (!ended) {
            noteLoss(counts, QStringLiteral("no end: ") + lost);
        } else if (!lost.isEmpty()) {
            noteLoss(counts, lost);
        } else if (!QTest::qWaitFor([&] { return !storedFrame().isEmpty(); }, waitLimit)) {
            noteLoss(counts, QStringLiteral("frame not in its location"));
        } else {
            ++counts.kept;
            counts.brightness.push_back(lineHeight(model->saveData().constCurrentSector().exposure_data.rawSpectrum.y));
        }
    }

    void save(SeriesCounts &counts)
    {
        window->findChild<QAction *>(QStringLiteral("actionErgebnisse_speichern_unter"))->trigger();
        if (!saveButton->styleSheet().contains(QLatin1String("70,174,20")))
            ++counts.savesFailed;
    }

    void newMeasurement() { window->newMeasurement(); }
    void newSpecimen() { window->newSample(false); }

private:
    bool idle() const
    {
        const Mode mode = device->currentMode();
        return !device->isBusy() && mode != RamanSpectrometerDevice::ModeAcquisitionActive
               && mode != RamanSpectrometerDevice::ModeInTransition;
    }

    // A mode that ended by itself is chosen again once the device can take
    // it, as a user would (F8).
    bool exposureModeAgain()
    {
        if (!QTest::qWaitFor([this] { return device->isConnected() && idle(); }, waitLimit))
            return false;
        if (device->currentMode() != RamanSpectrometerDevice::ModeAcquisition)
            window->setupOperationMode(RamanSpectrometerDevice::ModeAcquisition, true);
        return readyToStart();
    }

    bool readyToStart() const
    {
        return QTest::qWaitFor([this] {
            return idle() && device->currentMode() == RamanSpectrometerDevice::ModeAcquisition && start->isEnabled();
        }, waitLimit);
    }

    // What the window says of a failed or discarded exposure, or nothing.
    QString lossText() const
    {
        static const char *const words[] = {"fehlgeschlagen", "verworfen", "abgebrochen", "nicht gestartet",
                                            "nicht gespeichert", "beendet"};
        for (const QString &text : {failure->text(), window->statusBar()->currentMessage()}) {
            for (const char *word : words) {
                if (text.contains(QLatin1String(word)))
                    return text;
            }
        }
        return QString();
    }

    QVector<quint16> storedFrame() const { return model->saveData().constCurrentSector().exposure_data.ccdRaw; }

    static void noteLoss(SeriesCounts &counts, const QString &text)
    {
        if (counts.lossTexts.size() < 5 && !counts.lossTexts.contains(text))
            counts.lossTexts << text;
    }

    RamanSpectrometerDevice *device;
    MainWindow *window;
    SaveDataModel *model;
    QPushButton *start;
    QComboBox *filters;
    QLabel *failure;
    QToolButton *saveButton;
    FrameCounter frames;
    SaidTexts said;
};

void report(benchmark::State &state, const SeriesCounts &counts, const LossWatch &watch, double blocked)
{
    const int dark = counts.dark(blocked);
    const int lost = counts.asked - counts.kept;
    state.counters["asked"] = counts.asked;
    state.counters["kept"] = counts.kept;
    state.counters["lost"] = lost;
    state.counters["link_drops"] = watch.linkDrops;
    state.counters["no_answer"] = counts.noAnswer;
    state.counters["modes_ended"] = watch.modesEnded;
    state.counters["dark"] = dark;
    state.counters["saves_failed"] = counts.savesFailed;
    QTextStream err(stderr);
    err << "exposure series in the window, " << counts.asked << " of " << windowExposureSeconds << " s: ";
    printLosses(err, watch.linkDrops, counts.noAnswer, lost);
    err << "; kept " << counts.kept << ", modes ended by themselves " << watch.modesEnded << ", dark frames " << dark
        << ", saves failed " << counts.savesFailed << "; brightness: median " << median(counts.brightness)
        << ", blocked beam " << blocked;
    if (!counts.lossTexts.isEmpty())
        err << "; lost: " << counts.lossTexts.join(QStringLiteral(" | "));
    if (!rig().answerer->boxes.isEmpty())
        err << "; boxes: " << rig().answerer->boxes.join(QStringLiteral(" | "));
    err << '\n';
}

void exposureSeries(benchmark::State &state)
{
    Rig &r = rig();
    const int exposures = exposureCount();
    for (auto _ : state) {
        if (!r.window && !r.openWindow()) {
            state.SkipWithError("window did not start");
            return;
        }
        ExposureSeries series(r);
        if (!series.enterExposureMode()) {
            state.SkipWithError("exposure mode not reached");
            return;
        }
        const double blocked = series.blockedBeamBrightness();
        const LossWatch watch(r.device.get());
        SeriesCounts counts;
        const Clock::time_point start = Clock::now();
        for (int shot = 1; shot <= exposures; ++shot) {
            series.expose(counts);
            if (shot % exposuresPerSave == 0) {
                series.save(counts);
                series.newSpecimen();
            } else {
                series.newMeasurement();
            }
        }
        state.SetIterationTime(seconds(Clock::now() - start) / exposures);
        report(state, counts, watch, blocked);
    }
}

// The files below folder by inode, with the bytes they take on disk.
QHash<quint64, double> filesOnDisk(const QString &folder)
{
    QHash<quint64, double> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat status;
        if (::lstat(QFile::encodeName(it.next()).constData(), &status) == 0)
            files.insert(quint64(status.st_ino), double(status.st_blocks) * 512.0);
    }
    return files;
}

double bytesOf(const QHash<quint64, double> &files)
{
    double bytes = 0;
    for (const double fileBytes : files)
        bytes += fileBytes;
    return bytes;
}

double meanOf(const std::vector<double> &values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return values.empty() ? 0.0 : sum / double(values.size());
}

// Dorrit's save of an edited comment of the measurement folder, in a process of its own.
bool dorritSaves(const QString &folder, const QString &comment)
{
    QProcess dorrit;
    dorrit.start(QStringLiteral(DORRIT_SAVE), {folder, comment});
    return dorrit.waitForFinished(600000) && dorrit.exitStatus() == QProcess::NormalExit && dorrit.exitCode() == 0;
}

void daySeries(benchmark::State &state)
{
    Rig &r = rig();
    constexpr int points = 20;
    constexpr int counted = 3;
    for (auto _ : state) {
        if (!r.window && !r.openWindow()) {
            state.SkipWithError("window did not start");
            return;
        }
        ExposureSeries series(r);
        series.newSpecimen();
        if (!series.enterExposureMode()) {
            state.SkipWithError("exposure mode not reached");
            return;
        }
        SaveDataModel *model = r.window->findChild<SaveDataModel *>();
        SeriesCounts counts;
        std::vector<double> saveSeconds;
        int dorritFailures = 0;
        const Clock::time_point start = Clock::now();
        for (int point = 1; point <= points; ++point) {
            series.expose(counts);
            const Clock::time_point saveStart = Clock::now();
            series.save(counts);
            saveSeconds.push_back(seconds(Clock::now() - saveStart));
            if (point == 7 || point == 14)
                dorritFailures += dorritSaves(model->saveData().path(), QStringLiteral("Bemerkung %1").arg(point)) ? 0 : 1;
            series.newMeasurement();
        }
        state.SetIterationTime(seconds(Clock::now() - start) / points);
        QThreadPool::globalInstance()->waitForDone();
        const QHash<quint64, double> measurement = filesOnDisk(model->saveData().path());
        QHash<quint64, double> backups = filesOnDisk(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
        for (auto file = measurement.cbegin(); file != measurement.cend(); ++file)
            backups.remove(file.key());
        const double measurementBytes = bytesOf(measurement);
        state.counters["points"] = counts.kept;
        state.counters["measurement_MB"] = measurementBytes / 1e6;
        state.counters["backups_own_MB"] = bytesOf(backups) / 1e6;
        state.counters["backups_per_measurement"] = measurementBytes > 0 ? bytesOf(backups) / measurementBytes : 0.0;
        state.counters["first_saves_ms"] = 1e3 * meanOf({saveSeconds.begin(), saveSeconds.begin() + counted});
        state.counters["last_saves_ms"] = 1e3 * meanOf({saveSeconds.end() - counted, saveSeconds.end()});
        state.counters["saves_failed"] = counts.savesFailed;
        state.counters["dorrit_saves_failed"] = dorritFailures;
        QTextStream(stderr) << "day series: " << counts.kept << " of " << points << " points, measurement "
                            << measurementBytes / 1e6 << " MB, backups' own " << bytesOf(backups) / 1e6 << " MB\n";
    }
}

// The device alone: each exposure as the window runs it, without the window.
void deviceExposureSeries(benchmark::State &state, int exposureUs)
{
    Rig &r = rig();
    RamanSpectrometerDevice *device = r.device.get();
    const int exposures = exposureCount();
    for (auto _ : state) {
        r.window.reset();
        QMetaObject::invokeMethod(device->spectralCamera(), "SetExpTime", Qt::QueuedConnection,
                                  Q_ARG(int, exposureUs));
        const FrameCounter frames(device->spectralCamera());
        const LossWatch watch(device);
        const auto inExposureMode = [device] {
            if (!QTest::qWaitFor([device] { return device->isConnected() && !device->isBusy(); }, waitLimit))
                return false;
            return device->currentMode() == RamanSpectrometerDevice::ModeAcquisition
                   || succeeds(device->requestMode(RamanSpectrometerDevice::ModeAcquisition, sensitiveDensity));
        };
        // The exposure starts as its mode is reached, as the window starts it.
        std::optional<quint64> exposure;
        QObject starter;
        QObject::connect(device, &RamanSpectrometerDevice::stateReached, &starter, [&](Mode reached) {
            if (reached == RamanSpectrometerDevice::ModeAcquisitionActive)
                exposure = device->startExposure();
        });
        int kept = 0;
        const Clock::time_point start = Clock::now();
        for (int shot = 0; shot < exposures; ++shot) {
            exposure.reset();
            const int before = frames.frames;
            if (!inExposureMode()
                || !succeeds(device->requestMode(RamanSpectrometerDevice::ModeAcquisitionActive, sensitiveDensity))
                || !exposure)
                continue;
            // A frame counts as the window counts it: not disturbed.
            if (QTest::qWaitFor([&] { return frames.frames > before; }, waitLimit)
                && !device->exposureDisturbed(*exposure))
                ++kept;
            succeeds(device->requestMode(RamanSpectrometerDevice::ModeAcquisition, sensitiveDensity));
        }
        state.SetIterationTime(seconds(Clock::now() - start) / exposures);
        const int lost = exposures - kept;
        state.counters["asked"] = exposures;
        state.counters["kept"] = kept;
        state.counters["lost"] = lost;
        state.counters["link_drops"] = watch.linkDrops;
        state.counters["no_answer"] = watch.silentCameraEnds;
        QTextStream err(stderr);
        err << "device alone, " << exposures << " exposures of " << exposureUs / 1000 << " ms: ";
        printLosses(err, watch.linkDrops, watch.silentCameraEnds, lost);
        err << '\n';
        succeeds(device->requestMode(RamanSpectrometerDevice::ModeNone, sensitiveDensity));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const CoreLoad load;
    QTemporaryDir home;
    keepHomeIn(home.path());
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv); // outlives the window and the device
    const int exposures = exposureCount();
    const QString name = QStringLiteral("exposure_series_%1").arg(exposures);
    const auto bench = [](const QString &name, std::function<void(benchmark::State &)> function) {
        benchmark::RegisterBenchmark(name.toUtf8().constData(), [function](benchmark::State &state) {
            if (!rig().device && !rig().startDevice()) {
                state.SkipWithError("simulated instrument did not start");
                return;
            }
            function(state);
        })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    // The window's series last, so that the device alone runs before any window.
    bench(name + QStringLiteral("@peer"),
          [](benchmark::State &state) { deviceExposureSeries(state, windowExposureSeconds * 1000000); });
    bench(QStringLiteral("device_series_%1_%2ms").arg(exposures).arg(shortExposureUs / 1000),
          [](benchmark::State &state) { deviceExposureSeries(state, shortExposureUs); });
    bench(name, exposureSeries);
    bench(QStringLiteral("day_series_20_full_sensor"), daySeries);
    const int result = runBenchmarks(argc, argv);
    rig().window.reset();
    rig().device.reset();
    rig().answerer.reset();
    return result;
}
