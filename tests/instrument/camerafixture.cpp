/*
 * Runs simulated cameras for the tests. CameraThread creates each camera on its own "Cameras"
 * thread and drives it from the test thread with blocking or queued meta-calls, and CameraRecorder
 * collects what the cameras emit. CameraTestCase gives each test function a reset simulation and
 * settings, a new thread and a new log capture. destroy deletes a camera on its own thread.
 * Cameras still alive when the CameraThread ends are aborted, the thread is stopped, and then they
 * are deleted.
 */
#include "camerafixture.h"

#include <QCoreApplication>
#include <QSettings>

// The frame signals belong to ASI1600MMC or ASI185Cam, so each is connected only when the cast
// succeeds. Every connection has this as context, so with the recorder on the test thread the
// handlers run there, queued.
CameraRecorder::CameraRecorder(CameraInterface *camera)
{
    if (auto *mono = qobject_cast<ASI1600MMC *>(camera))
        connect(mono, &ASI1600MMC::aciqusitionFinished, this, [this](QSize size, QVector<uint16_t> data, bool video) {
            monoSizes.append(size);
            videoFlags.append(video);
            monoFrames.append(data);
            // Only keepFrames frames keep data. When the list grows past that, the frame that just
            // left the window is emptied; with keepFrames 4, the fifth frame empties index 0.
            // Sizes and video flags stay for every frame.
            if (monoFrames.size() > keepFrames)
                monoFrames[monoFrames.size() - keepFrames - 1] = QVector<uint16_t>();
        });
    if (auto *color = qobject_cast<ASI185Cam *>(camera))
        connect(color, &ASI185Cam::aciqusitionFinishedColor, this, [this](QSize size, QVector<uint8_t> data, bool video) {
            colorSizes.append(size);
            videoFlags.append(video);
            colorFrames.append(data);
            if (colorFrames.size() > keepFrames)
                colorFrames[colorFrames.size() - keepFrames - 1] = QVector<uint8_t>();
        });
    connect(camera, &CameraInterface::exposureStopped, this, [this] { ++exposuresStopped; });
    connect(camera, &CameraInterface::exposureFailed, this, [this] { ++exposuresFailed; });
    connect(camera, &CameraInterface::videoFrameTimedOut, this, [this] {
        // Timeouts reported after any connection change are not counted.
        if (connectionChanges.isEmpty())
            ++framesTimedOut;
    });
    connect(camera, &CameraInterface::connectionStateChanged, this, [this](bool c) { connectionChanges.append(c); });
    connect(camera, &CameraInterface::temperatureChanged, this, [this](double t) {
        ++temperatureReports;
        lastTemperature = t;
    });
}

CameraThread::CameraThread()
{
    m_thread.setObjectName(QStringLiteral("Cameras"));
    // Started at construction, so create can move cameras onto a thread that is already running.
    m_thread.start();
}

CameraThread::~CameraThread()
{
    // Aborts are called directly from this thread before quit and wait, so an acquisition still
    // running on the camera thread is asked to end first. Null pointers are cameras already
    // destroyed.
    for (CameraInterface *camera : qAsConst(m_cameras))
        if (camera)
            camera->abortAcquisition();
    m_thread.quit();
    m_thread.wait();
    // Runs after the thread has stopped, from this thread; null QPointers delete nothing.
    qDeleteAll(m_cameras);
}

void CameraThread::destroy(CameraInterface *camera)
{
    // Blocking-queued, so the camera is deleted on its own thread and is gone when destroy
    // returns; its QPointer in m_cameras then reads null.
    runVoid(camera, [camera] { delete camera; });
}

ASI1600MMC *CameraThread::openSpectralCamera()
{
    auto *camera = create<ASI1600MMC>();
    // tryConnect runs on the camera thread. A failure only warns and still returns the camera.
    if (!call(camera, "tryConnect"))
        qWarning("spectral camera did not open");
    return camera;
}

ASI1600MMC *CameraThread::spectralCamera(int exposureUs)
{
    // The simulation must have the camera present before tryConnect runs.
    AsiSimulation::setCameraPresent(AsiSimulation::SpectralCamera, true);
    auto *camera = openSpectralCamera();
    // Invoked directly rather than through call, which expects a bool result, but still blocking
    // until the region is set.
    QMetaObject::invokeMethod(camera, "SetROI", Qt::BlockingQueuedConnection, Q_ARG(ROIParams, spectralBand));
    call(camera, "SetExpTime", Q_ARG(int, exposureUs));
    return camera;
}

ASI185Cam *CameraThread::imagingCamera(int exposureUs)
{
    AsiSimulation::setCameraPresent(AsiSimulation::ImagingCamera, true);
    auto *camera = create<ASI185Cam>();
    if (!call(camera, "tryConnect"))
        qWarning("imaging camera did not open");
    call(camera, "SetExpTime", Q_ARG(int, exposureUs));
    return camera;
}

void CameraThread::runVoid(QObject *camera, std::function<void()> function)
{
    // Blocks the caller until the function has run on the camera's thread. A blocking queued call
    // to an object on the calling thread would deadlock.
    QMetaObject::invokeMethod(camera, function, Qt::BlockingQueuedConnection);
}

void CameraThread::post(QObject *camera, const char *slot)
{
    // Returns at once; the slot runs when the camera thread next serves its queue.
    QMetaObject::invokeMethod(camera, slot, Qt::QueuedConnection);
}

bool CameraThread::call(QObject *camera, const char *slot, QGenericArgument a, QGenericArgument b, QGenericArgument c)
{
    bool result = false;
    // An invoke Qt cannot make, such as an unknown slot name or wrong arguments, ends the whole
    // test run instead of returning false.
    if (!QMetaObject::invokeMethod(camera, slot, Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result), a, b, c))
        qFatal("no slot %s", slot);
    return result;
}

void resetCameraTestState()
{
    AsiSimulation::reset();
    // Clears every key of the default settings, so no test sees values an earlier one stored.
    QSettings().clear();
}

// QtTest runs this before each test function. The thread comes after the reset, so its cameras
// start from a cleared simulation.
void CameraTestCase::init()
{
    resetCameraTestState();
    cameras = std::make_unique<CameraThread>();
    log = std::make_unique<LogCapture>();
}

void CameraTestCase::cleanup()
{
    // The cameras go first, so what they log while being aborted and deleted still reaches the
    // capture.
    cameras.reset();
    log.reset();
}
