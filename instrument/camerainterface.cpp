/*
 * Drives one camera through the ASI library. openCamera takes the first connected camera whose
 * name starts with a given prefix, opens it, records its control indices and properties, lets the
 * subclass initialise it, caches the ranges of the main controls and starts a once-a-second
 * temperature poll. Every library call goes through checkError, which treats any nonzero code as
 * fatal and closes the camera, so later calls see cameraId 999 and return false. Setters check
 * values against the control's reported limits and store accepted values in atomic fields that
 * other threads read. The region of interest is rounded to sizes the format call takes and saved
 * per camera name in QSettings.
 */
#include "camerainterface.h"

#include "logcategories.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QSettings>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cstdint>

namespace {

// The camera number that means no camera; it matches cameraId's initial value and the 999 that
// openCamera returns.
constexpr int noCamera = 999;
// The temperature poll period, in milliseconds.
constexpr int temperatureInterval = 1000;

} // namespace

const char *controlName(int controlType)
{
    // The list is indexed by the library's control type value, so its order must follow the
    // library's numbering; a value outside it gets a fixed placeholder.
    static const char *const names[] = {
        "ASI_GAIN", "ASI_EXPOSURE", "ASI_GAMMA", "ASI_WB_R", "ASI_WB_B", "ASI_OFFSET",
        "ASI_BANDWIDTHOVERLOAD", "ASI_OVERCLOCK", "ASI_TEMPERATURE", "ASI_FLIP", "ASI_AUTO_MAX_GAIN",
        "ASI_AUTO_MAX_EXP", "ASI_AUTO_MAX_BRIGHTNESS", "ASI_HARDWARE_BIN", "ASI_HIGH_SPEED_MODE",
        "ASI_COOLER_POWER_PERC", "ASI_TARGET_TEMP", "ASI_COOLER_ON", "ASI_MONO_BIN", "ASI_FAN_ON",
        "ASI_PATTERN_ADJUST", "ASI_ANTI_DEW_HEATER"};
    if (controlType < 0 || controlType >= int(sizeof(names) / sizeof(names[0])))
        return "unknown control";
    return names[controlType];
}

void registerCameraMetaTypes()
{
    qRegisterMetaType<ROIParams>("ROIParams");
    qRegisterMetaType<QVector<uint16_t>>("QVector<uint16_t>");
    qRegisterMetaType<QVector<uint8_t>>("QVector<uint8_t>");
}

CameraInterface::CameraInterface()
    : temperatureTimer(this)
    , videoTimer(this)
{
    registerCameraMetaTypes();
    connect(&temperatureTimer, &QTimer::timeout, this, &CameraInterface::readTemperature);
    // An interval of 0 fires on every pass of the event loop, so while the timer runs the stream
    // reads once per turn.
    videoTimer.setInterval(0);
    connect(&videoTimer, &QTimer::timeout, this, [this] { readVideoFrame(); });
}

CameraInterface::~CameraInterface()
{
    closeCamera();
}

int CameraInterface::openCamera(const QStringList &namePrefixes)
{
    // If no camera is connected, or the count call reports an error, nothing is opened.
    const int count = ASIGetNumOfConnectedCameras();
    qCDebug(lcHwCameras) << "cameras connected:" << count;
    if (count <= 0)
        return noCamera;
    for (int index = 0; index < count; ++index) {
        AsiCameraInfo info{};
        // A camera whose properties cannot be read is skipped, and the search goes on.
        if (ASIGetCameraProperty(&info, index) != 0) {
            qCWarning(lcHwCameras) << "Failed to get properties of camera at index" << index;
            continue;
        }
        // The name field may not be terminated, so its length is bounded by the field's size.
        const QString name = QString::fromLatin1(info.Name, int(qstrnlen(info.Name, sizeof(info.Name))));
        qCInfo(lcHwCameras) << "found camera" << name << "at" << index;
        // The match is case-sensitive. The first matching camera is taken, and if opening it fails
        // the search ends without trying later matches.
        const bool matches = std::any_of(namePrefixes.cbegin(), namePrefixes.cend(), [&](const QString &prefix) {
            return name.startsWith(prefix, Qt::CaseSensitive);
        });
        if (!matches)
            continue;
        const int code = ASIOpenCamera(index);
        if (code != 0) {
            qCWarning(lcHwCameras) << "failed to open camera at" << index << ": ASIOpenCamera returned" << code;
            return noCamera;
        }
        // cameraId must be set before queryControls and initializeCamera, because both pass it to
        // the library. A failing call inside initializeCamera resets it to 999 through checkError.
        cameraId = index;
        queryControls();
        initializeCamera();
        if (cameraId != noCamera)
            qCInfo(lcHwCameras) << "Successfully initialized camera " << name << "at index" << index;
        fillRangeCache();
        // A library error during initialisation closed the camera again.
        if (cameraId == noCamera) {
            qCWarning(lcHwCameras) << "camera" << name << "was closed while it was being opened";
            return noCamera;
        }
        // The poll starts only after a successful open. After a later close the timer keeps
        // firing, and each readTemperature returns early at checkError.
        temperatureTimer.setInterval(temperatureInterval);
        temperatureTimer.setSingleShot(false);
        temperatureTimer.start();
        return index;
    }
    qCDebug(lcHwCameras) << "openCamera: no camera matching any of the provided names found";
    return noCamera;
}

void CameraInterface::queryControls()
{
    int count = 0;
    // Maps each control type to its position in the camera's list, which ASIGetControlCaps needs;
    // a type missing from the map falls back to index 0.
    ASIGetNumOfControls(cameraId, &count);
    qCInfo(lcHwCameras) << "querying" << count << "controls";
    for (int i = 0; i < count; ++i) {
        AsiControlCaps caps{};
        ASIGetControlCaps(cameraId, i, &caps);
        controlIndices.insert(caps.ControlType, i);
        qCInfo(lcHwCameras) << "found control" << caps.Name << "at index" << i;
    }
    // cameraInfo is written under stateMutex because cameraName and sensorSize read it from other
    // threads.
    QMutexLocker locker(&stateMutex);
    ASIGetCameraProperty(&cameraInfo, cameraId);
}

void CameraInterface::fillRangeCache()
{
    // Only these seven controls get a cached range; controlRange for any other type warns and
    // returns 0..0.
    for (int type : {ASI_GAIN, ASI_GAMMA, ASI_OFFSET, ASI_AUTO_MAX_BRIGHTNESS, ASI_WB_R, ASI_WB_B, ASI_EXPOSURE}) {
        AsiControlCaps caps{};
        // A failed read of the limits closes the camera and leaves that control out of the cache.
        if (!checkError(ASIGetControlCaps(cameraId, controlIndices.value(type, 0), &caps)))
            continue;
        QMutexLocker locker(&stateMutex);
        controlRanges.insert(type, ControlRange{int(caps.MinValue), int(caps.MaxValue)});
    }
}

void CameraInterface::closeCamera()
{
    // A second call skips the library, and setConnected emits nothing because the flag is already
    // false.
    if (cameraId != noCamera)
        ASICloseCamera(cameraId);
    cameraId = noCamera;
    setConnected(false);
}

bool CameraInterface::checkError(int code)
{
    // With no open camera every call reports failure without logging, so after one failure the
    // rest of a chain returns false quietly.
    if (cameraId == noCamera)
        return false;
    if (code == 0)
        return true;
    qCWarning(lcHwCameras) << "ASI camera API returned error code:" << code;
    qCWarning(lcHwCameras) << "Closing connection for camera" << cameraId;
    closeCamera();
    return false;
}

void CameraInterface::setConnected(bool isConnected)
{
    // exchange makes the signal fire only on a real change, even if two threads set the flag at
    // the same moment.
    if (connected.exchange(isConnected) != isConnected)
        emit connectionStateChanged(isConnected);
}

ControlRange CameraInterface::controlRange(int controlType) const
{
    {
        // The lock covers only the lookup and is released before the warning is logged.
        QMutexLocker locker(&stateMutex);
        const auto it = controlRanges.constFind(controlType);
        if (it != controlRanges.cend())
            return *it;
    }
    qCWarning(lcHwCameras) << "no cached range for control" << controlType;
    return ControlRange{0, 0};
}

QString CameraInterface::cameraName() const
{
    QMutexLocker locker(&stateMutex);
    return QString::fromLatin1(cameraInfo.Name, int(qstrnlen(cameraInfo.Name, sizeof(cameraInfo.Name))));
}

QSize CameraInterface::sensorSize() const
{
    QMutexLocker locker(&stateMutex);
    return QSize(int(cameraInfo.MaxWidth), int(cameraInfo.MaxHeight));
}

QRect CameraInterface::loadStoredROI() const
{
    const QRect fullChip(QPoint(0, 0), sensorSize());
    // The key is the camera's model name followed by /roi, so cameras of the same model share one
    // stored region.
    const QRect stored = QSettings().value(QStringLiteral("%1/roi").arg(cameraName())).toRect();
    // Clipping drops any part outside the chip. A missing setting gives a null rectangle, which
    // clips to empty and falls back to the whole chip; before the camera was opened that chip is
    // itself empty.
    const QRect region = stored.intersected(fullChip);
    if (region.isEmpty()) {
        qCWarning(lcUiOptions) << "stored ROI is empty, using full chip";
        return fullChip;
    }
    return region;
}

void CameraInterface::storeROI(const QRect &rect)
{
    QSettings().setValue(QStringLiteral("%1/roi").arg(cameraName()), rect);
}

QRect CameraInterface::roi() const
{
    QMutexLocker locker(&stateMutex);
    return m_roi;
}

void CameraInterface::abortAcquisition()
{
    {
        QMutexLocker locker(&mutex);
        abortRequested = true;
    }
    // Cleared behind every call posted so far, so that only later ones run;
    // an acquisition that has not seen the flag by then ends here.
    QMetaObject::invokeMethod(
        this,
        [this] {
            endAcquisition();
            QMutexLocker locker(&mutex);
            abortRequested = false;
        },
        Qt::QueuedConnection);
}

bool CameraInterface::isAbortRequested() const
{
    QMutexLocker locker(&mutex);
    return abortRequested;
}

bool CameraInterface::acquisitionRunning() const
{
    if (captureState == Idle)
        return false;
    qCWarning(lcHwCameras) << "an acquisition of this camera is still running, request ignored";
    return true;
}

void CameraInterface::startVideoTimer()
{
    frameWait.started();
    videoTimer.start();
}

void CameraInterface::endVideo(const char *stopping, const char *stopped)
{
    // The timer stops before the capture does, so no readVideoFrame runs against a stopped stream.
    videoTimer.stop();
    qCInfo(lcHwCameras) << stopping;
    ASIStopVideoCapture(cameraId);
    captureState = Idle;
    qCInfo(lcHwCameras) << stopped;
}

CameraInterface::VideoRead CameraInterface::readVideoData(unsigned char *buffer, long bytes, long exposureUs)
{
    // Each call waits only one slice, taken from frameWait, so control goes back to the event loop
    // between slices. A timeout that FrameWait still counts as within the frame's wait returns
    // Pending.
    const int wait = frameWait.next(exposureUs);
    const int code = ASIGetVideoData(cameraId, buffer, bytes, wait);
    if (code == ASI_TIMEOUT) {
        if (frameWait.timedOut(wait))
            return VideoRead::Pending;
        // Once the whole wait has passed, the signal goes out and the timeout code then reaches
        // checkError, which closes the camera and gives Failed.
        emit videoFrameTimedOut();
    }
    qCDebug(lcHwCameras) << "ASIGetVideoData returned with code" << code;
    if (!checkError(code))
        return VideoRead::Failed;
    // The time is stamped when the frame is read, before it is delivered, so frameReadAt can be
    // ahead of the emitted frame.
    m_frameReadAt = QDeadlineTimer::current().deadline();
    frameWait.arrived(exposureUs);
    return VideoRead::Frame;
}

bool CameraInterface::setControl(int controlType, int value, std::atomic<int> &field)
{
    AsiControlCaps caps{};
    if (!checkError(ASIGetControlCaps(cameraId, controlIndices.value(controlType, 0), &caps)))
        return false;
    // A value of -1 asks for automatic mode: the field's current value is sent with the auto flag
    // set, and the field itself does not change.
    if (value == -1) {
        if (caps.IsAutoSupported)
            return checkError(ASISetControlValue(cameraId, controlType, field, 1));
        qCWarning(lcHwCameras) << "trying to set auto mode for control" << controlName(controlType)
                               << "but it claims to not support that";
        return false;
    }
    // The limits are inclusive. With limits 0..600, a gain of 600 is sent, while 601 is refused
    // with a warning and the camera stays open.
    if (caps.MinValue <= value && value <= caps.MaxValue) {
        if (!checkError(ASISetControlValue(cameraId, controlType, value, 0)))
            return false;
        // The field changes only after the library has accepted the value.
        field = value;
        return true;
    }
    qCWarning(lcHwCameras) << "value" << value << "is out of bounds [" << caps.MinValue << "," << caps.MaxValue << "]"
                           << "for control" << controlName(controlType);
    return false;
}

bool CameraInterface::SetExpTime(int expTime)
{
    return setControl(ASI_EXPOSURE, expTime, m_exposureTime);
}

bool CameraInterface::SetGain(int gain)
{
    return setControl(ASI_GAIN, gain, m_gain);
}

bool CameraInterface::SetGamma(int gamma)
{
    return setControl(ASI_GAMMA, gamma, m_gamma);
}

bool CameraInterface::SetBrightness(int brightness)
{
    return setControl(ASI_OFFSET, brightness, m_brightness);
}

bool CameraInterface::SetWB_R(int wbr)
{
    return setControl(ASI_WB_R, wbr, m_whiteBalanceRed);
}

bool CameraInterface::SetWB_B(int wbb)
{
    return setControl(ASI_WB_B, wbb, m_whiteBalanceBlue);
}

bool CameraInterface::SetAutoMaxBrightness(int maxBrightness)
{
    return setControl(ASI_AUTO_MAX_BRIGHTNESS, maxBrightness, autoMaxBrightness);
}

bool CameraInterface::SetAutoMaxExposure(int maxExposure)
{
    return setControl(ASI_AUTO_MAX_EXP, maxExposure, autoMaxExposure);
}

bool CameraInterface::SetAutoMaxGain(int maxGain)
{
    return setControl(ASI_AUTO_MAX_GAIN, maxGain, autoMaxGain);
}

bool CameraInterface::SetTargetTemperature(int target_temp)
{
    // From another thread the call is posted to the camera thread. The true it returns only means
    // the call was queued; the real outcome is not reported back.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, target_temp] { SetTargetTemperature(target_temp); }, Qt::QueuedConnection);
        return true;
    }
    AsiControlCaps caps{};
    if (!checkError(ASIGetControlCaps(cameraId, controlIndices.value(ASI_TARGET_TEMP, 0), &caps)))
        return false;
    if (caps.MinValue <= target_temp && target_temp <= caps.MaxValue) {
        // The target is stored before the library call, so it keeps the requested value even if
        // that call fails.
        targetTemperature = target_temp;
        return checkError(ASISetControlValue(cameraId, ASI_TARGET_TEMP, target_temp, 0));
    }
    qCWarning(lcHwCameras) << "SetTargetTemperature: requested target temperature" << target_temp
                           << "is out of range:" << "range is min" << caps.MinValue << "max" << caps.MaxValue;
    return false;
}

bool CameraInterface::SetTargetTemperature()
{
    // -15 is the same default as targetTemperature's initial value.
    return SetTargetTemperature(-15);
}

bool CameraInterface::SetCoolingEnabled(bool b_cool_on, bool b_fan_on, int target_temp)
{
    if (!SetTargetTemperature(target_temp))
        return false;
    // The fan is set before the cooler. The stored flags change only after both calls succeed, so
    // a failure leaves them at their old values.
    if (!checkError(ASISetControlValue(cameraId, ASI_FAN_ON, b_fan_on, 0)))
        return false;
    if (!checkError(ASISetControlValue(cameraId, ASI_COOLER_ON, b_cool_on, 0)))
        return false;
    fanOn = b_fan_on;
    coolerOn = b_cool_on;
    return true;
}

bool CameraInterface::SetCoolingEnabled(bool b_cool_on, bool b_fan_on)
{
    return SetCoolingEnabled(b_cool_on, b_fan_on, -15);
}

bool CameraInterface::SetCoolingEnabled(bool b_cool_on)
{
    // With one argument, the fan is switched on whatever cooler state is asked for.
    return SetCoolingEnabled(b_cool_on, true, -15);
}

void CameraInterface::SetFlipImage(bool horizontal, bool vertical)
{
    // The flags are stored before the call, so they keep the request even when the library refuses
    // it.
    flipHorizontal = horizontal;
    flipVertical = vertical;
    qCDebug(lcHwCameras) << "setting flip state horizontal" << horizontal << "vertical" << vertical;
    // Bit 0 flips horizontally and bit 1 vertically, so flipping both ways sends 3.
    checkError(ASISetControlValue(cameraId, ASI_FLIP, (horizontal ? 1 : 0) | (vertical ? 2 : 0), 0));
}

void CameraInterface::SetROI(ROIParams newROI)
{
    const bool streaming = captureState == Video;
    // The format can only change while the stream is stopped; if stopping fails, nothing changes.
    if (streaming && ASIStopVideoCapture(cameraId) != 0) {
        qCWarning(lcHwCameras) << "Failed to stop video capture before setting ROI";
        return;
    }
    // A stopped stream is restarted on every way out, so that the video
    // loop's next read does not fail and close the camera.
    struct Restart
    {
        int camera;
        bool active;
        ~Restart()
        {
            // Runs when SetROI returns, either after the new format and position are set or on any
            // early return.
            if (active && ASIStartVideoCapture(camera) != 0)
                qCWarning(lcHwCameras) << "Failed to re-start video capture after setting ROI";
        }
    } restart{cameraId, streaming};

    QRect requested = newROI.normalized();
    // A height under 100 is raised to 100, keeping the top edge where it is.
    if (requested.height() < 100) {
        qCWarning(lcHwCameras) << "ROI height should be at least 100 pixels";
        requested.setHeight(100);
        qCWarning(lcHwCameras) << "adjusted ROI to" << requested;
    }
    // Width is rounded down to a multiple of 8 and height to a multiple of 2, so 645x301 becomes
    // 640x300 and the position is kept. Failures below are logged without going through
    // checkError, so the camera stays open.
    const QRect adjusted(requested.x(), requested.y(), requested.width() / 8 * 8, requested.height() / 2 * 2);
    qCInfo(lcHwCameras) << "setting ROI (requested / adjusted)" << requested << adjusted;
    // Binning 1 with 16-bit raw samples.
    int code = ASISetROIFormat(cameraId, adjusted.width(), adjusted.height(), 1, ASI_IMG_RAW16);
    if (code != 0) {
        qCWarning(lcHwCameras) << "ASISetROIFormat failed with code" << code;
        return;
    }
    qCInfo(lcHwCameras) << "and start pos" << adjusted.x() << adjusted.y();
    code = ASISetStartPos(cameraId, adjusted.x(), adjusted.y());
    if (code != 0) {
        qCWarning(lcHwCameras) << "ASISetStartPos failed with code" << code;
        return;
    }
    {
        // The region is recorded and saved only after both library calls have succeeded.
        QMutexLocker locker(&stateMutex);
        m_roi = adjusted;
    }
    storeROI(adjusted);
}

void CameraInterface::readTemperature()
{
    long value = 0;
    int isAuto = 0;
    if (!checkError(ASIGetControlValue(cameraId, ASI_TEMPERATURE, &value, &isAuto)))
        return;
    // The raw value is in tenths, so 235 becomes 23.5.
    m_temperature = value / 10.0;
    emit temperatureChanged(m_temperature);
}
