#pragma once

#include "asicamera.h"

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

// Frame buffers of a video loop, reused once every receiver has let go of
// them: a fresh full-sensor buffer costs far more than filling it.
template<typename T>
class FrameBufferPool
{
public:
    // A buffer of n values that nobody else shares.
    QVector<T> &next(int n)
    {
        for (QVector<T> &buffer : m_buffers)
            if (buffer.size() == n && buffer.isDetached())
                return buffer;
        QVector<T> &buffer = m_buffers[m_replaced];
        m_replaced = (m_replaced + 1) % 3;
        buffer = QVector<T>(n);
        return buffer;
    }

private:
    QVector<T> m_buffers[3];
    int m_replaced = 0;
};

// Milliseconds a video read may wait for a frame of the exposure (us).
int videoWaitTime(long exposure);

// Registers ROIParams and the frame vectors for queued calls and signals.
void registerCameraMetaTypes();

// One camera of the ASI library: opening by name, cached control limits,
// setter slots with range and automatic-mode checks, the stored region of
// interest, the temperature poll and the abort flag of the acquisitions.
// Lives on the camera thread; the accessors, controlRange, loadStoredROI,
// abortAcquisition and SetTargetTemperature may be called from any thread.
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
    // acquisitions posted afterwards run.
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
    void exposureFailed();
    void exposureStopped();
    void connectionStateChanged(bool isConnected);
    void temperatureChanged(double newTemperature);

protected:
    bool setControl(int controlType, int value, std::atomic<int> &field);
    bool isAbortRequested() const;
    // True, with a warning, while another acquisition of this camera runs
    // further down the camera thread's stack.
    bool acquisitionRunning() const;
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
    int captureState = 2; // 0 video, 1 single exposure, 2 idle
    bool abortRequested = false;
    QTimer temperatureTimer;
    QMap<int, int> controlIndices;
    AsiCameraInfo cameraInfo{};
    int cameraId = 999;
    QMap<int, ControlRange> controlRanges;
    mutable QMutex mutex; // guards abortRequested
    std::atomic<double> m_temperature{0.0};

private:
    void queryControls();
    void fillRangeCache();

    mutable QMutex stateMutex; // guards m_roi, cameraInfo and controlRanges across threads
};
