// Orvex's live spectra: the main window on the simulated instrument at the
// fastest preview preset, on the full sensor and on a band of 100 rows.
// - "live_<region>_frame_to_shown": from a spectral frame emitted by the
//   camera to the end of the window's handler of its finished spectrum
//   (displaySpectrum done), median of one 30 s run without identification
//   (an empty library). Its peer is the bare sum of computeSpectrumFromCCD,
//   calibratedSpectrum, displaySpectrum and showSensorPicture (with the
//   frame's picture at the size the view shows) on a frame of that run.
//   Counters: medians of the run's first and last thirds, frames emitted,
//   spectra shown, frames dropped by the window, sensor frames the camera
//   read, spectra per second, the GUI thread's largest gap (a 10 ms timer's
//   longest wait between two ticks).
// - With 5,000 library entries, one 5 s run each:
//   "live_<region>_identification", the time per identification while the
//   preview runs (counters: identifications per second and per spectrum
//   shown), beside bare identifySpectrum on the spectrum of the frame above;
//   and "live_<region>_preview_identifying", the time per spectrum shown,
//   beside the same without identification (the 30 s run).
#include "asi1600mmc.h"
#include "asicamera.h"
#include "asicamerasimulation.h"
#include "benchsupport.h"
#include "calibration.h"
#include "cameraimages.h"
#include "controlfixtures.h"
#include "framespectrum.h"
#include "mainwindow.h"
#include "pathmanager.h"
#include "ramanspectrometerdevice.h"
#include "rlibrary.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "variedlibrary.h"

#include <QAction>
#include <QEventLoop>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int liveSeconds = 30;
constexpr int identifyingSeconds = 5;
constexpr int libraryEntries = 5000;
constexpr int bandRows = 100;
constexpr int bareRepeats = 15;
constexpr int waitLimit = 120000; // ms

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

// Frames the window drops for the spectrum announce themselves with this
// warning; they are counted, not printed.
std::atomic<int> dropWarnings{0};
QtMessageHandler previousHandler = nullptr;

void countDrops(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("skipping exposure frame processing"))) {
        ++dropWarnings;
        return;
    }
    previousHandler(type, context, message);
}

// Sees the main window's two watchers deliver their results: the handler of
// a finished spectrum (spectrum shown) and of a finished identification (the
// watcher by its name, whatever it returns).
class ProbedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    std::function<void()> spectrumShown;
    std::function<void()> identified;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::FutureCallOut)
            return QApplication::notify(receiver, event);
        auto *watcher = dynamic_cast<QFutureWatcherBase *>(receiver);
        const bool wasFinished = watcher && watcher->isFinished();
        const bool handled = QApplication::notify(receiver, event);
        if (watcher && !wasFinished && watcher->isFinished()) {
            if (spectrumShown && dynamic_cast<QFutureWatcher<MainWindow::ComputedFrame> *>(watcher))
                spectrumShown();
            else if (identified && watcher->objectName() == QLatin1String("identificationWatcher"))
                identified();
        }
        return handled;
    }
};

ProbedApplication *probe()
{
    return static_cast<ProbedApplication *>(QCoreApplication::instance());
}

// What one live run measured.
struct LiveFigures
{
    double runSeconds = 0.0;
    std::vector<std::pair<double, double>> latencies; // (seconds into the run, frame to shown)
    int emitted = 0;
    int dropped = 0;
    int shown = 0;
    int identifications = 0;
    int sensorFrames = 0;
    qint64 largestGapMs = 0;
    QSize size;
    QVector<uint16_t> frame; // one frame of the run

    double medianLatency(double from, double to) const
    {
        std::vector<double> values;
        for (const auto &sample : latencies)
            if (sample.first >= from * runSeconds && sample.first <= to * runSeconds)
                values.push_back(sample.second);
        return median(values);
    }
};

// Follows each spectral frame from its emission (on the camera thread)
// through the window's handler of the frame to the spectrum shown.
class FrameFollower
{
public:
    explicit FrameFollower(ASI1600MMC *camera)
    {
        ProbedApplication *app = probe();
        app->spectrumShown = [this] { shownNow(); };
        app->identified = [this] {
            if (counting)
                ++figures.identifications;
        };
        // The first runs on the camera thread as the frame is emitted; the
        // second is queued behind the window's own handler of the frame.
        connections.append(QObject::connect(camera, &ASI1600MMC::aciqusitionFinished, [this] {
            std::lock_guard<std::mutex> lock(mutex);
            emittedAt.push_back(Clock::now());
            if (counting)
                ++emitted;
        }));
        connections.append(QObject::connect(camera, &ASI1600MMC::aciqusitionFinished, &context,
                                            [this](QSize size, QVector<uint16_t> frame) { arrived(size, frame); }));
    }

    ~FrameFollower()
    {
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
        probe()->spectrumShown = nullptr;
        probe()->identified = nullptr;
    }

    // Starts the counting; the first frame that arrives is kept.
    void begin()
    {
        figures = LiveFigures();
        emitted = 0;
        wantFrame = true;
        start = Clock::now();
        counting = true;
    }

    LiveFigures end()
    {
        counting = false;
        figures.runSeconds = seconds(Clock::now() - start);
        figures.emitted = emitted;
        return figures;
    }

    QSize lastSize() const { return figures.size; }
    int arrivedFrames() const { return arrivals; }

private:
    void arrived(const QSize &size, const QVector<uint16_t> &frame)
    {
        ++arrivals;
        Clock::time_point emission = Clock::now();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!emittedAt.empty()) {
                emission = emittedAt.front();
                emittedAt.pop_front();
            }
        }
        // The window's handler has just run: it warned if it dropped the frame.
        const int drops = dropWarnings;
        if (drops != dropsSeen) {
            dropsSeen = drops;
            if (counting)
                ++figures.dropped;
        } else {
            computing = true;
            computingSince = emission;
        }
        figures.size = size;
        if (wantFrame) {
            figures.frame = frame;
            wantFrame = false;
        }
    }

    void shownNow()
    {
        if (!computing)
            return;
        computing = false;
        if (!counting)
            return;
        const Clock::time_point now = Clock::now();
        ++figures.shown;
        figures.latencies.emplace_back(seconds(now - start), seconds(now - computingSince));
    }

    QObject context;
    QVector<QMetaObject::Connection> connections;
    std::mutex mutex;
    std::deque<Clock::time_point> emittedAt; // emitted, not yet arrived
    std::atomic<bool> counting{false};
    std::atomic<int> emitted{0};
    int dropsSeen = 0;
    int arrivals = 0;
    bool computing = false;
    Clock::time_point computingSince;
    bool wantFrame = false;
    Clock::time_point start;
    LiveFigures figures;
};

int sensorFramesRead()
{
    const QVector<AsiSimulation::VideoDataCall> reads = AsiSimulation::videoReads(AsiSimulation::SpectralCamera);
    return int(std::count_if(reads.begin(), reads.end(),
                             [](const AsiSimulation::VideoDataCall &read) { return read.result == ASI_OK; }));
}

// The simulated spectrograph's own dispersion as the calibration file.
bool writeCalibration()
{
    const CalibrationParameters p = AsiSimulation::dispersion();
    QFile file(PathManager::instance()->calibrationFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    CalibrationLines lines;
    for (int column = 200; column < 4656; column += 850) {
        lines.x.append(column);
        lines.y.append(p.c2 * column * column + p.c1 * column + p.c0);
    }
    writeCalibrationLines(lines, stream);
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

// The instrument, the library folder, and the main window of the moment.
struct Rig
{
    QTemporaryDir folder;
    std::unique_ptr<RamanSpectrometerDevice> device;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<FrameFollower> follower;
    int windowEntries = -1; // the library size of the window's library

    bool start()
    {
        useSettingsIn(folder.path());
        PathManager::instance()->setSavePath(folder.filePath(QStringLiteral("saved")));
        if (!writeCalibration())
            return false;
        device = startSimulatedDevice(writeBuiltInDescription(folder.path()));
        return bool(device);
    }

    // A main window whose library is the folder's (none: empty).
    bool openWindow(const QString &libraryPath, int entries)
    {
        closeWindow();
        QVector<LibraryPathEntry> paths;
        if (!libraryPath.isEmpty())
            paths.append(LibraryPathEntry(libraryPath, true, false, false, {}));
        PathManager::instance()->setLibraryPaths(paths);
        // Only the empty library announces itself with a box.
        window = entries == 0 ? makeMainWindow(device.get()) : std::make_unique<MainWindow>(device.get());
        window->show();
        auto *table = child<QTableView>(topLevel<SpectrumAnalysisWindow>()->processingWidget(), "TViewRaBib");
        const bool loaded = QTest::qWaitFor([&] { return table->model()->rowCount() == entries; }, waitLimit);
        QTest::qWait(500);
        follower = std::make_unique<FrameFollower>(device->spectralCamera());
        windowEntries = entries;
        return loaded && settled(RamanSpectrometerDevice::ModeNone);
    }

    void closeWindow()
    {
        follower.reset();
        if (!window)
            return;
        window.reset();
        windowEntries = -1;
        QTest::qWait(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool settled(RamanSpectrometerDevice::OperationMode mode)
    {
        return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitLimit);
    }

    void stop()
    {
        device->spectralCamera()->abortAcquisition();
        device->requestMode(RamanSpectrometerDevice::ModeNone, 0.0);
        settled(RamanSpectrometerDevice::ModeNone);
        // Frames still on their way are handled before the next run.
        QTest::qWait(500);
    }

    SpectrumAcquisitionWindow *spectrumWindow() const { return topLevel<SpectrumAcquisitionWindow>(); }

    // The camera reads the whole sensor, or a band of rows around the spectrum.
    void chooseRegion(bool band)
    {
        SpectrumAcquisitionWindow *spectra = spectrumWindow();
        if (band) {
            child<QSpinBox>(spectra, "sBoxStarty")->setValue(AsiSimulation::spectralBandCentreRow() - bandRows / 2);
            child<QSpinBox>(spectra, "sBoxROIy")->setValue(bandRows);
            spectra->onSetROI();
        } else {
            spectra->onResetROI();
        }
        QTest::qWait(500);
    }

    // One run of the preview at the fastest preset.
    bool runPreview(bool band, int runSeconds, LiveFigures *figures)
    {
        chooseRegion(band);
        child<QSlider>(window.get(), "hSliderPreviewSensivity")->setValue(0);
        window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        const int rows = band ? bandRows : device->spectralCamera()->sensorSize().height();
        const int before = follower->arrivedFrames();
        const bool running = settled(RamanSpectrometerDevice::ModePreviewActive)
                             && QTest::qWaitFor([&] { return follower->arrivedFrames() > before + 2; }, waitLimit)
                             && follower->lastSize().height() == rows;
        if (running) {
            QTest::qWait(500);
            const int readBefore = sensorFramesRead();
            follower->begin();
            // A plain event loop: QTest::qWait sleeps between its passes, which would delay every event.
            QEventLoop loop;
            QTimer::singleShot(runSeconds * 1000, &loop, &QEventLoop::quit);
            QElapsedTimer sinceTick;
            qint64 largestGap = 0;
            QTimer ticker;
            ticker.setInterval(10);
            QObject::connect(&ticker, &QTimer::timeout, [&] { largestGap = std::max(largestGap, sinceTick.restart()); });
            sinceTick.start();
            ticker.start();
            loop.exec();
            *figures = follower->end();
            figures->largestGapMs = largestGap;
            figures->sensorFrames = sensorFramesRead() - readBefore;
        }
        stop();
        return running && figures->size.height() == rows;
    }
};

Rig &rig()
{
    static Rig instance;
    return instance;
}

// The runs' figures and the spectra identified, by region name.
struct Results
{
    std::map<std::string, LiveFigures> plain;
    std::map<std::string, LiveFigures> identifying;
    std::map<std::string, RamanData<Wavenumbers>> spectrum;
    QSharedPointer<RLibrary> library;
    QTemporaryDir libraryRoot;
};

Results &results()
{
    static Results instance;
    return instance;
}

void reportRun(benchmark::State &state, const LiveFigures &f)
{
    state.counters["first_third_ms"] = f.medianLatency(0.0, 1.0 / 3.0) * 1e3;
    state.counters["last_third_ms"] = f.medianLatency(2.0 / 3.0, 1.0) * 1e3;
    state.counters["emitted"] = f.emitted;
    state.counters["shown"] = f.shown;
    state.counters["dropped"] = f.dropped;
    state.counters["sensor_frames"] = f.sensorFrames;
    state.counters["shown_per_s"] = f.shown / f.runSeconds;
    state.counters["gui_gap_ms"] = double(f.largestGapMs);
}

void frameToShown(benchmark::State &state, const std::string &region, bool band)
{
    Rig &r = rig();
    if (r.windowEntries != 0 && !r.openWindow(QString(), 0)) {
        state.SkipWithError("window not ready");
        return;
    }
    for (auto _ : state) {
        LiveFigures figures;
        if (!r.runPreview(band, liveSeconds, &figures) || figures.latencies.empty()) {
            state.SkipWithError("no live spectra");
            return;
        }
        state.SetIterationTime(figures.medianLatency(0.0, 1.0));
        reportRun(state, figures);
        results().plain[region] = figures;
    }
}

// The four steps alone on a frame of the run, in the same window.
void bareSum(benchmark::State &state, const std::string &region)
{
    Rig &r = rig();
    const auto found = results().plain.find(region);
    if (found == results().plain.end() || found->second.frame.isEmpty()) {
        state.SkipWithError("no frame of the live run");
        return;
    }
    const LiveFigures &figures = found->second;
    SpectrumAcquisitionWindow *spectra = r.spectrumWindow();
    for (auto _ : state) {
        std::vector<double> total, compute, calibrate, display, picture;
        for (int i = 0; i < bareRepeats; ++i) {
            const Clock::time_point t0 = Clock::now();
            const RamanData<RawPixels> raw = computeSpectrumFromCCD(figures.size, figures.frame);
            const Clock::time_point t1 = Clock::now();
            const RamanData<Wavenumbers> shown = r.window->calibratedSpectrum(raw);
            const Clock::time_point t2 = Clock::now();
            spectra->displaySpectrum(shown);
            const Clock::time_point t3 = Clock::now();
            spectra->showSensorPicture(
                monoFrameToScaledImage(figures.size, figures.frame, spectra->sensorPictureSize()), figures.size);
            const Clock::time_point t4 = Clock::now();
            total.push_back(seconds(t4 - t0));
            compute.push_back(seconds(t1 - t0));
            calibrate.push_back(seconds(t2 - t1));
            display.push_back(seconds(t3 - t2));
            picture.push_back(seconds(t4 - t3));
            results().spectrum[region] = shown;
            QApplication::processEvents();
        }
        state.SetIterationTime(median(total));
        state.counters["compute_ms"] = median(compute) * 1e3;
        state.counters["calibrate_ms"] = median(calibrate) * 1e3;
        state.counters["display_ms"] = median(display) * 1e3;
        state.counters["picture_ms"] = median(picture) * 1e3;
    }
}

QString libraryFolder()
{
    return results().libraryRoot.filePath(QStringLiteral("varied"));
}

// Bare identifySpectrum on the spectrum of the live run, with a library of
// its own read from the same folder.
void bareIdentification(benchmark::State &state, const std::string &region)
{
    Results &all = results();
    if (!all.library) {
        if (!writeVariedLibrary(libraryFolder(), libraryEntries)) {
            state.SkipWithError("library not written");
            return;
        }
        PathManager::instance()->setLibraryPaths({LibraryPathEntry(libraryFolder(), true, false, false, {})});
        all.library.reset(new RLibrary);
        all.library->readLibraryFromDisk();
    }
    if (all.library->count() != libraryEntries || !all.spectrum.count(region)) {
        state.SkipWithError("library or spectrum missing");
        return;
    }
    for (auto _ : state) {
        std::vector<double> times;
        const Clock::time_point start = Clock::now();
        while (times.size() < 5 || seconds(Clock::now() - start) < 1.0) {
            const Clock::time_point t0 = Clock::now();
            benchmark::DoNotOptimize(identifySpectrum(all.spectrum[region], all.library.data()));
            times.push_back(seconds(Clock::now() - t0));
        }
        state.SetIterationTime(median(times));
        state.counters["per_s"] = 1.0 / median(times);
    }
}

void identificationLive(benchmark::State &state, const std::string &region, bool band)
{
    Rig &r = rig();
    results().library.reset(); // the window reads its own
    if (r.windowEntries != libraryEntries && !r.openWindow(libraryFolder(), libraryEntries)) {
        state.SkipWithError("window with library not ready");
        return;
    }
    for (auto _ : state) {
        LiveFigures figures;
        if (!r.runPreview(band, identifyingSeconds, &figures) || figures.identifications == 0) {
            state.SkipWithError("no identifications");
            return;
        }
        state.SetIterationTime(figures.runSeconds / figures.identifications);
        state.counters["per_s"] = figures.identifications / figures.runSeconds;
        state.counters["per_spectrum"] = double(figures.identifications) / std::max(figures.shown, 1);
        reportRun(state, figures);
        results().identifying[region] = figures;
    }
}

// Time per spectrum shown, from the run named.
void previewRate(benchmark::State &state, const std::map<std::string, LiveFigures> &runs, const std::string &region)
{
    const auto found = runs.find(region);
    if (found == runs.end() || found->second.shown == 0) {
        state.SkipWithError("no run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(found->second.runSeconds / found->second.shown);
    state.counters["shown_per_s"] = found->second.shown / found->second.runSeconds;
}

void registerCases()
{
    const auto bench = [](const std::string &name, std::function<void(benchmark::State &)> function) {
        benchmark::RegisterBenchmark(name.c_str(), [function](benchmark::State &state) {
            if (!rig().device && !rig().start()) {
                state.SkipWithError("simulated instrument did not start");
                return;
            }
            function(state);
        })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    const std::pair<std::string, bool> regions[] = {{"full", false}, {"band100", true}};
    for (const auto &region : regions) {
        const std::string name = "live_" + region.first + "_frame_to_shown";
        bench(name, [region](benchmark::State &s) { frameToShown(s, region.first, region.second); });
        bench(name + "@peer", [region](benchmark::State &s) { bareSum(s, region.first); });
    }
    for (const auto &region : regions)
        bench("live_" + region.first + "_identification@peer",
              [region](benchmark::State &s) { bareIdentification(s, region.first); });
    for (const auto &region : regions) {
        bench("live_" + region.first + "_identification",
              [region](benchmark::State &s) { identificationLive(s, region.first, region.second); });
        const std::string name = "live_" + region.first + "_preview_identifying";
        bench(name, [region](benchmark::State &s) { previewRate(s, results().identifying, region.first); });
        bench(name + "@peer", [region](benchmark::State &s) { previewRate(s, results().plain, region.first); });
    }
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    ProbedApplication app(argc, argv); // outlives the window and the device
    QCoreApplication::setOrganizationName(QStringLiteral("RamanSuiteBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_livespectra"));
    previousHandler = qInstallMessageHandler(countDrops);
    registerCases();
    const int result = runBenchmarks(argc, argv);
    rig().closeWindow();
    rig().device.reset();
    QFile::remove(PathManager::instance()->calibrationFilePath());
    return result;
}
