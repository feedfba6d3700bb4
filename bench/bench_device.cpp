// The spectrometer device on the simulated instrument, at the card's default
// speed. A replug until the device reports itself connected, beside its goal
// of one reconnect period plus a tryConnect measured in the same run; on to
// referenced. A preview switch from colour video beside its longest motion
// alone (the beam splitter's run back), the goal being that motion plus the
// program's 100 ms poll and a few round trips.
#include "benchsupport.h"
#include "connectcontroller.h"
#include "controllerinterface.h"
#include "linearmotor.h"
#include "pendingmotion.h"
#include "ramanspectrometerdevice.h"
#include "sharedresources.h"
#include "simulatedinstrument.h"
#include "simulatedtmclcard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int waitLimit = 60000; // ms
constexpr double reconnectPeriod = 0.5; // s

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Rig
{
    QTemporaryDir folder;
    SimulatedTmclCard *card = nullptr;
    std::unique_ptr<RamanSpectrometerDevice> device;

    bool start()
    {
        card = &startSimulatedInstrument();
        initSharedResources();
        const QString path = folder.filePath(QStringLiteral("hardware.json"));
        if (!QFile::copy(QStringLiteral(":/hardware-default-config.json"), path))
            return false;
        device = std::make_unique<RamanSpectrometerDevice>(path);
        return QTest::qWaitFor([this] { return device->isConnected() && !device->isBusy(); }, waitLimit);
    }
};

Rig &rig()
{
    static Rig instance;
    return instance;
}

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

void replug(benchmark::State &state, bool untilReferenced)
{
    Rig &r = rig();
    for (auto _ : state) {
        bool connected = true;
        const QMetaObject::Connection watch = QObject::connect(
            r.device.get(), &RamanSpectrometerDevice::connectionStateChanged, [&](bool c) { connected = c; });
        r.card->unplug();
        // Plugged in again before the device noticed, it would never report a change.
        if (!QTest::qWaitFor([&] { return !connected; }, waitLimit))
            state.SkipWithError("unplug not noticed");
        const Clock::time_point start = Clock::now();
        if (!r.card->plugIn())
            state.SkipWithError("cannot plug the card in");
        const bool reached = QTest::qWaitFor(
            [&] { return connected && (!untilReferenced || !r.device->isBusy()); }, waitLimit);
        state.SetIterationTime(seconds(Clock::now() - start));
        QObject::disconnect(watch);
        if (!reached)
            state.SkipWithError("device did not come back");
        if (!QTest::qWaitFor([&] { return !r.device->isBusy(); }, waitLimit))
            state.SkipWithError("not referenced");
    }
}

void replugToConnected(benchmark::State &state)
{
    replug(state, false);
}

void replugToReferenced(benchmark::State &state)
{
    replug(state, true);
}

// The goal of a replug: one reconnect period plus a tryConnect of a second
// link to the card, measured now.
void replugGoal(benchmark::State &state)
{
    Rig &r = rig();
    for (auto _ : state) {
        bool connected;
        {
            // The device's link gives way: the card has one port.
            r.card->unplug();
            if (!QTest::qWaitFor([&] { return !r.device->isConnected(); }, waitLimit) || !r.card->plugIn())
                state.SkipWithError("replug failed");
            const Clock::time_point connecting = Clock::now();
            ControllerInterface controller;
            connected = connectController(controller);
            state.SetIterationTime(seconds(Clock::now() - connecting) + reconnectPeriod);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!connected)
            state.SkipWithError("connection refused");
        if (!QTest::qWaitFor([&] { return r.device->isConnected() && !r.device->isBusy(); }, waitLimit))
            state.SkipWithError("device did not come back");
    }
}

void previewSwitch(benchmark::State &state)
{
    Rig &r = rig();
    for (auto _ : state) {
        if (!waitFor(r.device->requestMode(RamanSpectrometerDevice::ModeVideoColor, 1.0)))
            state.SkipWithError("no video mode");
        const Clock::time_point start = Clock::now();
        const bool switched = waitFor(r.device->requestMode(RamanSpectrometerDevice::ModePreview, 1.0));
        state.SetIterationTime(seconds(Clock::now() - start));
        if (!switched)
            state.SkipWithError("switch failed");
    }
}

// The longest motion of that switch alone.
void beamSplitterBack(benchmark::State &state)
{
    Rig &r = rig();
    LinearMotor *beamSplitter = r.device->beamSplitterMotor();
    for (auto _ : state) {
        if (!waitFor(beamSplitter->moveOn()))
            state.SkipWithError("beam splitter stuck");
        const Clock::time_point start = Clock::now();
        const bool back = waitFor(beamSplitter->moveOff());
        state.SetIterationTime(seconds(Clock::now() - start));
        if (!back)
            state.SkipWithError("beam splitter stuck");
    }
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenPlatformUnlessSet();
    QGuiApplication app(argc, argv); // outlives the device
    const auto bench = [](const char *name, void (*function)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, [function](benchmark::State &state) {
            if (!rig().device && !rig().start()) {
                state.SkipWithError("simulated instrument did not start");
                return;
            }
            function(state);
        })
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    };
    bench("device_replug_connected", replugToConnected);
    bench("device_replug_connected@peer", replugGoal);
    bench("device_replug_referenced", replugToReferenced);
    bench("device_preview_switch", previewSwitch);
    bench("device_preview_switch@peer", beamSplitterBack);
    const int result = runBenchmarks(argc, argv);
    rig().device.reset();
    return result;
}
