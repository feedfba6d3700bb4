#pragma once

#include "asi1600mmc.h"
#include "asi185cam.h"
#include "asicamerasimulation.h"
#include "logcapture.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QThread>
#include <QVector>

#include <cstdint>
#include <memory>

// What a camera reported, received on the test thread like the main window
// receives it: through queued connections.
class CameraRecorder : public QObject
{
    Q_OBJECT

public:
    explicit CameraRecorder(CameraInterface *camera);

    QVector<QSize> monoSizes;
    QVector<QVector<uint16_t>> monoFrames;
    QVector<bool> videoFlags;
    QVector<QSize> colorSizes;
    QVector<QVector<uint8_t>> colorFrames;
    QVector<bool> connectionChanges;
    int exposuresStopped = 0;
    int exposuresFailed = 0;
    int framesTimedOut = 0; // before any loss of the connection
    int temperatureReports = 0;
    double lastTemperature = 0;

    // Frames of either camera so far.
    int frames() const { return monoSizes.size() + colorSizes.size(); }
    int keepFrames = 4; // only the newest frames keep their data
};

// The spectrum band on the spectral camera.
const QRect spectralBand(0, 1700, 4656, 120);

// The thread "Cameras" with cameras living on it; cameras a failed test left
// behind are aborted and deleted when it ends.
class CameraThread
{
public:
    CameraThread();
    ~CameraThread();

    template<typename Camera>
    Camera *create()
    {
        auto *camera = new Camera;
        camera->moveToThread(&m_thread);
        m_cameras.append(camera);
        return camera;
    }
    // Deletes the camera on its thread.
    void destroy(CameraInterface *camera);

    // A new camera, opened (a warning where it does not open).
    ASI1600MMC *openSpectralCamera();
    // A camera made present, opened, with the exposure time; the spectral
    // one on the spectrum band.
    ASI1600MMC *spectralCamera(int exposureUs);
    ASI185Cam *imagingCamera(int exposureUs);

    // Runs the function on the camera's thread and waits for its result.
    template<typename Function>
    auto run(QObject *camera, Function function) -> decltype(function())
    {
        decltype(function()) result{};
        QMetaObject::invokeMethod(camera, function, Qt::BlockingQueuedConnection, &result);
        return result;
    }
    void runVoid(QObject *camera, std::function<void()> function);
    // Calls a slot by name on the camera thread and waits for its bool result.
    bool call(QObject *camera, const char *slot, QGenericArgument a = QGenericArgument(),
              QGenericArgument b = QGenericArgument(), QGenericArgument c = QGenericArgument());
    // Queues a slot call on the camera thread without waiting for it.
    void post(QObject *camera, const char *slot);
    // Waits until everything posted to the camera thread so far has run; a
    // running stream serves such calls between its frames.
    void drain(QObject *camera) { runVoid(camera, [] {}); }

    QThread &thread() { return m_thread; }

private:
    QThread m_thread;
    QVector<QPointer<CameraInterface>> m_cameras; // stopped and deleted at the end
};

// Settings, simulation and logging set apart for one test.
void resetCameraTestState();

// A test case of cameras on the thread "Cameras": each test starts with the
// state reset, a new thread and a new log capture; at its end the cameras
// go first, then the capture.
class CameraTestCase : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<CameraThread> cameras;
    std::unique_ptr<LogCapture> log;

private slots:
    void init();
    void cleanup();
};
