// Full-sensor video of the spectral camera through acquireVideo to a
// receiver on the GUI thread, beside a memcpy of the same frames; abort
// latency of a stream and of a single exposure. Runs on the simulated
// camera library.
#include "asi1600mmc.h"
#include "asicamerasimulation.h"
#include "benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int fullWidth = 4656;
constexpr int fullHeight = 3520;

// The spectral camera, open on the full chip, on the thread "Cameras"; the
// receiver keeps the newest frame as a window would.
class VideoRig : public QObject
{
public:
    VideoRig()
    {
        AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, true);
        thread.setObjectName(QStringLiteral("Cameras"));
        thread.start();
        camera = new ASI1600MMC;
        camera->moveToThread(&thread);
        bool open = false;
        QMetaObject::invokeMethod(camera, "tryConnect", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, open));
        if (!open)
            qFatal("simulated spectral camera did not open");
        connect(camera, &ASI1600MMC::aciqusitionFinished, this, [this](QSize, QVector<uint16_t> data, bool) {
            latest = data;
            ++frames;
        });
        connect(camera, &CameraInterface::exposureStopped, this, [this] { ++stops; });
    }

    ~VideoRig() override
    {
        camera->abortAcquisition();
        QMetaObject::invokeMethod(camera, [this] { delete camera; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    void setExposure(int us)
    {
        QMetaObject::invokeMethod(camera, "SetExpTime", Qt::BlockingQueuedConnection, Q_ARG(int, us));
    }

    void waitFor(const int &counter, int target)
    {
        while (counter < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Returns once everything posted to the camera thread has run.
    void drain()
    {
        QMetaObject::invokeMethod(camera, [] {}, Qt::BlockingQueuedConnection);
    }

    QThread thread;
    ASI1600MMC *camera = nullptr;
    QVector<uint16_t> latest;
    int frames = 0;
    int stops = 0;
};

VideoRig &rig()
{
    static VideoRig instance;
    return instance;
}

void videoFrames(benchmark::State &state)
{
    VideoRig &r = rig();
    r.setExposure(32);
    QMetaObject::invokeMethod(r.camera, "acquireVideo", Qt::QueuedConnection);
    r.waitFor(r.frames, r.frames + 2); // past the rendering of the pre-rendered frames
    for (auto _ : state)
        r.waitFor(r.frames, r.frames + 1);
    r.camera->abortAcquisition();
    r.drain();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void memcpyFrames(benchmark::State &state)
{
    const size_t bytes = size_t(fullWidth) * fullHeight * 2;
    std::vector<uint16_t> source(size_t(fullWidth) * fullHeight, 1000);
    std::vector<uint16_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// From abortAcquisition until the stream has ended on the camera thread.
void videoAbortLatency(benchmark::State &state)
{
    VideoRig &r = rig();
    r.setExposure(10000);
    for (auto _ : state) {
        QMetaObject::invokeMethod(r.camera, "acquireVideo", Qt::QueuedConnection);
        r.waitFor(r.frames, r.frames + 1);
        QElapsedTimer clock;
        clock.start();
        r.camera->abortAcquisition();
        r.drain();
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
    }
}

// From abortAcquisition until exposureStopped reached the GUI thread.
void exposureAbortLatency(benchmark::State &state)
{
    VideoRig &r = rig();
    r.setExposure(10 * 1000 * 1000);
    for (auto _ : state) {
        QMetaObject::invokeMethod(r.camera, "acquireImage", Qt::QueuedConnection);
        QThread::msleep(50);
        QElapsedTimer clock;
        clock.start();
        r.camera->abortAcquisition();
        r.waitFor(r.stops, r.stops + 1);
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settings;
    QCoreApplication::setOrganizationName(QStringLiteral("RamanSuiteBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_cameras"));
    useSettingsIn(settings.path());
    QSettings().setValue(QStringLiteral("ZWO ASI1600MM Pro/roi"), QRect(0, 0, fullWidth, fullHeight));

    benchmark::RegisterBenchmark("video_full_4656x3520", videoFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("memcpy_full_4656x3520", memcpyFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("video_abort_latency", videoAbortLatency)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("exposure_abort_latency", exposureAbortLatency)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20);
    return runBenchmarks(argc, argv);
}
