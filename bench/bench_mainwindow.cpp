// Orvex's main window on the simulated instrument: from no mode, the preview
// key until the first sensor picture is shown in the live spectrum window,
// beside the device's own switch to preview and the first frame of the
// spectral camera's stream without any window (case "@peer"), measured in
// the same run. The goal is at most 1.2 times the peer plus one frame period
// of that stream (case "spectral_frame_period"). Medians of seven runs.
#include "asi1600mmc.h"
#include "benchsupport.h"
#include "mainwindow.h"
#include "pendingmotion.h"
#include "ramanspectrometerdevice.h"
#include "sharedresources.h"
#include "simulatedinstrument.h"
#include "spectrumacquisitionwindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
// Upper bound in milliseconds for every wait in this file; a timed-out qWaitFor returns false,
// which becomes a skipped iteration or a failed start.
constexpr int waitLimit = 60000; // ms

// Converts a steady_clock duration to floating-point seconds, the unit SetIterationTime expects;
// for example 1500 ms becomes 1.5.
double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Shared by all three benchmarks through rig(); the window keeps a raw pointer to the device, so
// the device must be created first and destroyed last, which main does by resetting them in that
// order.
struct Rig
{
    // Holds the settings and the copied hardware configuration for as long as the Rig lives.
    QTemporaryDir folder;
    std::unique_ptr<RamanSpectrometerDevice> device;
    std::unique_ptr<MainWindow> window;

    // The order matters: settings are redirected into the folder before the instrument and shared
    // resources start, and the device is built only from the copied configuration. Returns false
    // if the copy fails, if the device is not connected and idle within waitLimit, or if it does
    // not settle in ModeNone.
    bool start()
    {
        useSettingsIn(folder.path());
        startSimulatedInstrument();
        initSharedResources();
        const QString path = folder.filePath(QStringLiteral("hardware.json"));
        // QFile::copy does not overwrite an existing file, so this copy depends on the folder
        // being fresh.
        if (!QFile::copy(QStringLiteral(":/hardware-default-config.json"), path))
            return false;
        device = std::make_unique<RamanSpectrometerDevice>(path);
        if (!QTest::qWaitFor([this] { return device->isConnected() && !device->isBusy(); }, waitLimit))
            return false;
        // The empty library announces itself once; that box is closed here.
        QTimer closer;
        // Polls every 20 ms and accepts whatever modal QMessageBox is active. That way neither the
        // window's construction nor the one-second wait blocks on it. The timer is local, so
        // polling ends when start returns.
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->accept();
        });
        closer.start(20);
        window = std::make_unique<MainWindow>(device.get());
        window->show();
        // One second of event processing lets the closer dismiss the box and the window finish
        // starting before the mode is checked.
        QTest::qWait(1000);
        return settled(RamanSpectrometerDevice::ModeNone);
    }

    // True only when the device is idle and in the given mode at the same moment; false after
    // waitLimit.
    bool settled(RamanSpectrometerDevice::OperationMode mode)
    {
        return QTest::qWaitFor([&] { return !device->isBusy() && device->currentMode() == mode; }, waitLimit);
    }

    // Brings the rig back to ModeNone after each iteration so the next one starts from the same
    // state; the camera stream is aborted before the mode change is requested.
    void stop()
    {
        device->spectralCamera()->abortAcquisition();
        device->requestMode(RamanSpectrometerDevice::ModeNone, 0.0);
        settled(RamanSpectrometerDevice::ModeNone);
    }
};

Rig &rig()
{
    // Built on first call; it is started lazily by the wrapper in main, and only while device is
    // still null.
    static Rig instance;
    return instance;
}

// Returns the scene of the "gv_img" view in the first open SpectrumAcquisitionWindow, or nullptr
// when no such window is a top-level widget.
QGraphicsScene *sensorScene()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<SpectrumAcquisitionWindow *>(widget))
            return window->findChild<QGraphicsView *>(QStringLiteral("gv_img"))->scene();
    return nullptr;
}

void previewKeyToPicture(benchmark::State &state)
{
    Rig &r = rig();
    QGraphicsScene *scene = sensorScene();
    for (auto _ : state) {
        // Cleared so that a picture left over from the previous iteration cannot end the wait at
        // once.
        scene->clear();
        bool shown = false;
        // The lambda captures locals by reference, so the connection must be dropped before they
        // go out of scope. The wait also polls items() itself, so the result does not rest on the
        // changed signal alone.
        const QMetaObject::Connection watch = QObject::connect(scene, &QGraphicsScene::changed, [&] {
            shown = !scene->items().isEmpty();
        });
        const Clock::time_point start = Clock::now();
        r.window->findChild<QAction *>(QStringLiteral("actionVorschau"))->trigger();
        const bool reached = QTest::qWaitFor([&] { return shown || !scene->items().isEmpty(); }, waitLimit);
        // Recorded even on timeout, where it is close to waitLimit; the skip below marks such an
        // iteration.
        state.SetIterationTime(seconds(Clock::now() - start));
        QObject::disconnect(watch);
        if (!reached)
            state.SkipWithError("no picture");
        // Runs after the time is recorded, so returning to ModeNone is not counted under manual
        // timing.
        r.stop();
    }
}

// Returns true only if completed arrives within waitLimit and reports success; a timeout or a
// failed motion both give false.
bool waitFor(PendingMotion *motion)
{
    bool done = false;
    bool result = false;
    QObject::connect(motion, &PendingMotion::completed, [&](bool success) {
        done = true;
        result = success;
    });
    return QTest::qWaitFor([&] { return done; }, waitLimit) && result;
}

// The peer case: requests Preview and then PreviewActive, each awaited in turn, then starts the
// video stream and stops the clock at the first finished acquisition. No window is involved.
void deviceSwitchAndFirstFrame(benchmark::State &state)
{
    Rig &r = rig();
    ASI1600MMC *camera = r.device->spectralCamera();
    for (auto _ : state) {
        bool frame = false;
        const QMetaObject::Connection watch =
            QObject::connect(camera, &ASI1600MMC::aciqusitionFinished, [&] { frame = true; });
        const Clock::time_point start = Clock::now();
        // Short-circuits: if the switch to Preview fails, PreviewActive is never requested and
        // reached is false.
        bool reached = waitFor(r.device->requestMode(RamanSpectrometerDevice::ModePreview, 0.0))
                       && waitFor(r.device->requestMode(RamanSpectrometerDevice::ModePreviewActive, 0.0));
        // Queued, so acquireVideo runs from the event loop of the camera object's thread rather
        // than inside this call.
        QMetaObject::invokeMethod(camera, &ASI1600MMC::acquireVideo, Qt::QueuedConnection);
        reached = reached && QTest::qWaitFor([&] { return frame; }, waitLimit);
        state.SetIterationTime(seconds(Clock::now() - start));
        QObject::disconnect(watch);
        if (!reached)
            state.SkipWithError("no frame");
        r.stop();
    }
}

// One frame period of that stream, for the goal.
void framePeriod(benchmark::State &state)
{
    Rig &r = rig();
    ASI1600MMC *camera = r.device->spectralCamera();
    for (auto _ : state) {
        int frames = 0;
        Clock::time_point first;
        // Only the first frame's time is kept; the clock stops at the second, so the interval
        // excludes stream start-up.
        const QMetaObject::Connection watch = QObject::connect(camera, &ASI1600MMC::aciqusitionFinished, [&] {
            if (++frames == 1)
                first = Clock::now();
        });
        // Only PreviewActive is requested here, unlike the peer case, which passes through Preview
        // first.
        bool reached = waitFor(r.device->requestMode(RamanSpectrometerDevice::ModePreviewActive, 0.0));
        QMetaObject::invokeMethod(camera, &ASI1600MMC::acquireVideo, Qt::QueuedConnection);
        reached = reached && QTest::qWaitFor([&] { return frames >= 2; }, waitLimit);
        // If no frame arrived, first keeps its default value and this is not a period; the skip
        // below marks that iteration.
        state.SetIterationTime(seconds(Clock::now() - first));
        QObject::disconnect(watch);
        if (!reached)
            state.SkipWithError("no second frame");
        r.stop();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Called before QApplication is constructed, which is the point at which Qt chooses its
    // platform plugin.
    useOffscreenPlatformUnlessSet();
    QApplication app(argc, argv); // outlives the window and the device
    const auto bench = [](const char *name, void (*function)(benchmark::State &)) {
        // Under manual time each repetition is one iteration timed by SetIterationTime; seven
        // repetitions are run and only their aggregates, the median among them, are reported.
        benchmark::RegisterBenchmark(name, [function](benchmark::State &state) {
            if (!rig().device && !rig().start()) {
                state.SkipWithError("simulated instrument did not start");
                return;
            }
            function(state);
        })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    };
    bench("mainwindow_preview_picture", previewKeyToPicture);
    bench("mainwindow_preview_picture@peer", deviceSwitchAndFirstFrame);
    bench("spectral_frame_period", framePeriod);
    const int result = runBenchmarks(argc, argv);
    // Both are released before QApplication is destroyed at the end of main, since the static Rig
    // would otherwise outlive it; the window goes before the device it points to.
    rig().window.reset();
    rig().device.reset();
    return result;
}
