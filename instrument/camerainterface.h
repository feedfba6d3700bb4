#pragma once

#include "asicamera.h"
#include "videoframes.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <atomic>

// Region of interest in sensor pixels; the name queued calls of SetROI use.
using ROIParams = QRect;

// Limits of one camera control.
struct ControlRange
{
    int min;
    int max;
};

// Name of a library control type for log messages.
const char *controlName(int controlType);

// Registers ROIParams and the frame vectors for queued calls and signals.
void registerCameraMetaTypes();

// One camera of the ASI library: opening by name, cached control limits,
// setter slots with range and automatic-mode checks, the stored region of
// interest, the temperature poll, the abort flag of the acquisitions and the
// timer of video streams. Lives on the camera thread; the accessors,
// controlRange, loadStoredROI, abortAcquisition and SetTargetTemperature may
// be called from any thread.
//
// Acquisitions never block the camera thread for long: a stream reads one
// frame (or one slice of its wait) per turn of the thread's event loop, an
// exposure is polled by a timer. So both cameras share the thread, each
// starts, stops and aborts on its own, and queued setter calls run between
// frames.
class CameraInterface : public QObject
{
    Q_OBJECT

public:
    CameraInterface();
    ~CameraInterface() override;

    // The opened camera's number, or 999.
    int openCamera(const QStringList &namePrefixes);
    void closeCamera();
    // Closes the camera on any library error.
    bool checkError(int code);
    void setConnected(bool isConnected);

    ControlRange controlRange(int controlType) const;
    QRect loadStoredROI() const;
    void storeROI(const QRect &rect);
    // Stops the acquisition that runs and those posted before this call;
    // acquisitions posted afterwards run. No frame is emitted once it returned.
    void abortAcquisition();

    bool isConnected() const { return connected; }
    int exposureTime() const { return m_exposureTime; }
    int gain() const { return m_gain; }
    int gamma() const { return m_gamma; }
    int brightness() const { return m_brightness; }
    int whiteBalanceRed() const { return m_whiteBalanceRed; }
    int whiteBalanceBlue() const { return m_whiteBalanceBlue; }
    QRect roi() const;
    double temperature() const { return m_temperature; }
    // The model name the library reports for the opened camera.
    QString cameraName() const;
    // The full chip; empty before the camera was first opened.
    QSize sensorSize() const;
    // When the stream last read a frame, in the milliseconds of
    // QDeadlineTimer::current(), 0 before; the frame may still wait to be
    // emitted while its receivers are behind.
    qint64 frameReadAt() const { return m_frameReadAt; }

public slots:
    virtual void initializeCamera() = 0;
    virtual bool tryConnect() = 0;

    bool SetExpTime(int expTime);
    bool SetGain(int gain);
    bool SetGamma(int gamma);
    bool SetBrightness(int brightness);
    bool SetWB_R(int wbr);
    bool SetWB_B(int wbb);
    bool SetAutoMaxBrightness(int maxBrightness);
    bool SetAutoMaxExposure(int maxExposure);
    bool SetAutoMaxGain(int maxGain);
    // From another thread the call is posted to the camera thread and
    // returns true.
    bool SetTargetTemperature(int target_temp);
    bool SetTargetTemperature();
    bool SetCoolingEnabled(bool b_cool_on, bool b_fan_on, int target_temp);
    bool SetCoolingEnabled(bool b_cool_on, bool b_fan_on);
    bool SetCoolingEnabled(bool b_cool_on);
    void SetFlipImage(bool horizontal, bool vertical);
    void SetROI(ROIParams newROI);
    void readTemperature();

signals:
    // No video frame came within the frame wait: the camera, connected,
    // sends no more, and closes itself next (readVideoData).
    void videoFrameTimedOut();
    void exposureFailed();
    void exposureStopped();
    void connectionStateChanged(bool isConnected);
    void temperatureChanged(double newTemperature);

protected:
    enum CaptureState { Video = 0, Exposure = 1, Idle = 2 };
    enum class VideoRead { Frame, Pending, Failed };

    bool setControl(int controlType, int value, std::atomic<int> &field);
    bool isAbortRequested() const;
    // True, with a warning, while another acquisition of this camera runs.
    bool acquisitionRunning() const;
    // The capture has started: readVideoFrame runs on every turn of the event loop.
    void startVideoTimer();
    // Stops the timer and the capture, with the two log lines around the stop.
    void endVideo(const char *stopping, const char *stopped);
    // One slice of the wait for a frame, with the exposure now set: Frame
    // when the buffer holds it, Pending when it may still come, Failed when
    // the camera was closed (a library error, or no frame within the wait of
    // FrameWait).
    VideoRead readVideoData(unsigned char *buffer, long bytes, long exposureUs);
    // After a read into frames' read buffer (a frame of the size when it
    // came): emits the waiting frame unless the receivers are behind. False,
    // emitting nothing, when the read failed or an abort was requested.
    template<typename T, typename Emit>
    bool deliverVideoFrame(VideoRead read, VideoFrames<T> &frames, const QSize &size, Emit emitFrame)
    {
        if (read == VideoRead::Failed)
            return false;
        if (read == VideoRead::Frame)
            frames.frameRead(size);
        QMutexLocker locker(&mutex);
        if (abortRequested)
            return false;
        if (frames.hasWaiting() && pacer.mayEmit()) {
            QSize frameSize;
            const QVector<T> frame = frames.takeWaiting(&frameSize);
            emitFrame(frameSize, frame);
            pacer.emitted();
        }
        return true;
    }

    std::atomic<int> m_exposureTime{2000};
    std::atomic<int> m_gain{0};
    std::atomic<int> m_gamma{0};
    std::atomic<int> m_whiteBalanceRed{50};
    std::atomic<int> m_whiteBalanceBlue{50};
    std::atomic<int> m_brightness{0};
    bool flipHorizontal = false;
    bool flipVertical = false;
    std::atomic<int> autoMaxBrightness{100};
    std::atomic<int> autoMaxExposure{100};
    std::atomic<int> autoMaxGain{0};
    QRect m_roi;
    std::atomic<int> targetTemperature{-15};
    bool coolerOn = false;
    bool fanOn = false;
    std::atomic<bool> connected{false};
    CaptureState captureState = Idle;
    bool abortRequested = false;
    QTimer temperatureTimer;
    QMap<int, int> controlIndices;
    AsiCameraInfo cameraInfo{};
    int cameraId = 999;
    QMap<int, ControlRange> controlRanges;
    mutable QMutex mutex; // guards abortRequested
    std::atomic<double> m_temperature{0.0};

private:
    // One step of the running stream, on the video timer.
    virtual void readVideoFrame() = 0;
    // Ends the acquisition that runs, as an abort ends it.
    virtual void endAcquisition() = 0;
    void queryControls();
    void fillRangeCache();

    QTimer videoTimer;
    FrameWait frameWait;
    std::atomic<qint64> m_frameReadAt{0};
    FramePacer pacer;

    mutable QMutex stateMutex; // guards m_roi, cameraInfo and controlRanges across threads
};
