/*
 * Drives the cooled monochrome camera through the ASI SDK, either as single exposures polled on a
 * timer or as video streams read frame by frame. acquireImage starts an exposure and polls it.
 * pollExposure ends it through cancelExposure, failExposure or a delivered frame. Each of these
 * passes through endExposure, which stops the timer, returns to Idle and emits either
 * acquisitionEnded or acquisitionNotStarted. endAcquisition picks the exposure path or the video
 * path from captureState.
 */
#include "asi1600mmc.h"

#include "logcategories.h"

#include <QDeadlineTimer>
#include <QSettings>

#include <algorithm>

namespace {

// The cameraId that tryConnect treats as not opened; the acquire methods refuse to run while it is
// set.
constexpr int noCamera = 999;
constexpr int exposurePollInterval = 10; // ms
// Beyond its exposure time, the time an exposure may take to be read out
// before it counts as failed.
constexpr qint64 exposureMarginMs = 2000;

} // namespace

ASI1600MMC::ASI1600MMC()
    : exposureTimer(this)
{
    // Ticks pollExposure every 10 ms; it is started in acquireImage and stopped only in
    // endExposure.
    exposureTimer.setInterval(exposurePollInterval);
    connect(&exposureTimer, &QTimer::timeout, this, &ASI1600MMC::pollExposure);
}

ASI1600MMC::~ASI1600MMC()
{
    closeCamera();
}

bool ASI1600MMC::tryConnect()
{
    if (connected)
        return true;
    cameraId = openCamera({QStringLiteral("ZWO ASI1600MM-Cool"), QStringLiteral("ZWO ASI1600MM Pro")});
    if (cameraId != noCamera) {
        setConnected(true);
        return true;
    }
    qCWarning(lcHwCameras) << "ASI1600MMC can't be opened - not connected?";
    return false;
}

void ASI1600MMC::initializeCamera()
{
    // A failing SDK step ends initialization early, so flip, ROI, cooling and gain stay as they
    // were.
    if (!checkError(ASIInitCamera(cameraId)))
        return;
    AsiCameraInfo info{};
    if (!checkError(ASIGetCameraProperty(&info, cameraId)))
        return;
    QSettings settings;
    SetFlipImage(settings.value(QStringLiteral("ASI1600MMC/flip_horizontal"), false).toBool(), false);
    SetROI(loadStoredROI());
    if (!checkError(ASISetControlValue(cameraId, ASI_BANDWIDTHOVERLOAD, 50, 0)))
        return;
    const bool cool = settings.value(QStringLiteral("ASI1600MMC/cool_on"), false).toBool();
    const bool fan = settings.value(QStringLiteral("ASI1600MMC/fan_on"), false).toBool();
    const int target = settings.value(QStringLiteral("ASI1600MMC/targettemp"), 0).toInt();
    SetCoolingEnabled(cool, fan, target);
    SetGamma(50);
    SetGain(m_gain);
    qCDebug(lcHwCameras) << "initialized camera cooling state" << cool;
    qCDebug(lcHwCameras) << "initial camera gain set to" << m_gain;
}

void ASI1600MMC::acquireImage()
{
    qCInfo(lcHwCameras) << "starting single frame acquisition";
    if (cameraId == noCamera) {
        qCWarning(lcHwCameras) << "cannot acquire image, camera is not connected";
        emit acquisitionNotStarted();
        return;
    }
    if (acquisitionRunning()) {
        emit acquisitionNotStarted();
        return;
    }
    // captureState is set before the abort check so that cancelExposure's endExposure, which
    // returns early on Idle, still runs; with exposureStarted false it answers
    // acquisitionNotStarted.
    captureState = Exposure;
    // Aborted after it was posted, before it could start.
    if (isAbortRequested()) {
        cancelExposure();
        return;
    }
    int binning = 0, type = 0;
    // The ROI size read here later sizes the frame buffer. If it fails, or if starting the
    // exposure fails, failExposure answers acquisitionNotStarted because exposureStarted is still
    // false.
    if (!checkError(ASIGetROIFormat(cameraId, &exposureSize.rwidth(), &exposureSize.rheight(), &binning, &type))
        || !checkError(ASIStartExposure(cameraId, 0))) {
        failExposure("exposure could not be started");
        return;
    }
    exposureClock.start();
    exposureStarted = true;
    emit acquisitionStarted();
    // Dividing m_exposureTime by 1000 gives milliseconds. The integration time rounds up and the
    // deadline rounds down plus the margin: 1500 gives integrationMs 2 and a deadline of 1 + 2000
    // = 2001.
    integrationMs = (m_exposureTime + 999) / 1000;
    exposureDeadlineMs = m_exposureTime / 1000 + exposureMarginMs;
    exposureTimer.start();
    pollExposure();
}

void ASI1600MMC::pollExposure()
{
    // The abort check comes first, so an abort stops the exposure even while the camera still
    // reports it working.
    if (isAbortRequested()) {
        cancelExposure();
        return;
    }
    int status = 0;
    if (!checkError(ASIGetExpStatus(cameraId, &status))) {
        failExposure("exposure status could not be read");
        return;
    }
    if (status == ASI_EXP_WORKING) {
        // While the exposure works within the deadline, polling waits for the next tick; once the
        // deadline is past, the exposure is stopped on the camera and reported as failed.
        if (!exposureClock.hasExpired(exposureDeadlineMs))
            return;
        qCWarning(lcHwCameras) << "exposure not delivered within" << exposureDeadlineMs << "ms";
        ASIStopExposure(cameraId);
        failExposure("exposure timed out");
        return;
    }
    if (status == ASI_EXP_FAILED) {
        failExposure("camera device claims exposure has failed");
        return;
    }
    if (status != ASI_EXP_SUCCESS) {
        failExposure("exposure ended without an image");
        return;
    }
    // endExposure runs before the data is read, so acquisitionEnded reaches receivers before the
    // frame, and no further tick polls during the read.
    endExposure();
    QVector<uint16_t> frame(exposureSize.width() * exposureSize.height());
    if (!checkError(ASIGetDataAfterExp(cameraId, reinterpret_cast<unsigned char *>(frame.data()),
                                       long(frame.size()) * 2))) {
        failExposure("exposure data could not be read");
        return;
    }
    // An abort that arrives after the status check still suppresses the frame, although
    // acquisitionEnded has already been emitted.
    QMutexLocker locker(&mutex);
    if (!abortRequested)
        emit aciqusitionFinished(exposureSize, frame, false);
}

void ASI1600MMC::cancelExposure()
{
    qCInfo(lcHwCameras) << "Acquisition was interrupted, cancelling ...";
    // The exposure is stopped on the camera even when an abort came before it started; endExposure
    // then picks the answer from exposureStarted.
    ASIStopExposure(cameraId);
    endExposure();
    qCInfo(lcHwCameras) << "cancelled.";
    emit exposureStopped();
}

// The exposure ends without an image; its receivers hear of it.
void ASI1600MMC::failExposure(const char *reason)
{
    endExposure();
    qCWarning(lcHwCameras) << reason;
    emit exposureFailed();
}

// Answers the call that asked for the exposure, or ends the one that started.
void ASI1600MMC::endExposure()
{
    // Idle means this exposure has already been answered, so a second end emits nothing.
    if (captureState == Idle)
        return;
    exposureTimer.stop();
    captureState = Idle;
    if (exposureStarted)
        emit acquisitionEnded(integrationEnd());
    else
        emit acquisitionNotStarted();
    exposureStarted = false;
}

// The sensor integrates for the exposure's time from its start, unless the
// exposure was cut short before; a late poll does not make it longer.
qint64 ASI1600MMC::integrationEnd() const
{
    // Start time plus the elapsed time, capped at integrationMs: started at 10000 with a 200 ms
    // exposure, a poll at 260 ms gives 10200, while a cancel at 80 ms gives 10080.
    return exposureClock.msecsSinceReference() + std::min(exposureClock.elapsed(), integrationMs);
}

void ASI1600MMC::acquireVideo()
{
    qCInfo(lcHwCameras) << "starting video acquisition on index" << cameraId;
    if (cameraId == noCamera) {
        qCWarning(lcHwCameras) << "ASI1600 camera not connected, ignoring video acq request";
        emit acquisitionNotStarted();
        return;
    }
    if (acquisitionRunning()) {
        emit acquisitionNotStarted();
        return;
    }
    if (isAbortRequested()) {
        qCInfo(lcHwCameras) << "video acquisition was aborted before it started";
        emit acquisitionNotStarted();
        return;
    }
    if (!checkError(ASIStartVideoCapture(cameraId))) {
        emit acquisitionNotStarted();
        return;
    }
    // captureState becomes Video only after the capture started, so a failed start leaves it Idle
    // and endAcquisition does nothing.
    captureState = Video;
    emit acquisitionStarted();
    startVideoTimer();
}

void ASI1600MMC::readVideoFrame()
{
    int w = 0, h = 0, binning = 0, type = 0;
    long exposure = 0;
    int isAuto = 0;
    if (isAbortRequested() || !checkError(ASIGetROIFormat(cameraId, &w, &h, &binning, &type))
        || !checkError(ASIGetControlValue(cameraId, ASI_EXPOSURE, &exposure, &isAuto))) {
        stopVideo();
        return;
    }
    QVector<uint16_t> &buffer = frames.readBuffer(w * h);
    const VideoRead read = readVideoData(reinterpret_cast<unsigned char *>(buffer.data()), long(w) * h * 2, exposure);
    auto emitFrame = [this](const QSize &size, const QVector<uint16_t> &frame) {
        emit aciqusitionFinished(size, frame, true);
    };
    const bool goOn = deliverVideoFrame(read, frames, QSize(w, h), emitFrame);
    if (!goOn)
        stopVideo();
}

void ASI1600MMC::stopVideo()
{
    frames.dropWaiting();
    endVideo("stopping video capture ...", "video capture stopped.");
    // For a stream, the integration end is the moment of stopping.
    emit acquisitionEnded(QDeadlineTimer::current().deadline());
}

void ASI1600MMC::endAcquisition()
{
    if (captureState == Video)
        stopVideo();
    else if (captureState == Exposure)
        cancelExposure();
}
