/*
 * Drives the colour camera through the ASI SDK as a stream of full-chip RGB24 frames. Unlike the
 * monochrome camera, it emits no start or end signals. Each frame is tagged with the caller's run
 * number and with the objective read from a shared atomic. The stream ends through stopVideo on an
 * abort or when deliverVideoFrame returns false.
 */
#include "asi185cam.h"

#include "logcategories.h"

namespace {

constexpr int noCamera = 999;

} // namespace

ASI185Cam::~ASI185Cam()
{
    closeCamera();
}

bool ASI185Cam::tryConnect()
{
    if (connected)
        return true;
    cameraId = openCamera({QStringLiteral("ZWO ASI185MC")});
    if (cameraId != noCamera) {
        setConnected(true);
        return true;
    }
    qCWarning(lcHwCameras) << "ASI185 camera could not be opened - not connected?";
    return false;
}

void ASI185Cam::initializeCamera()
{
    ASIInitCamera(cameraId);
    ASISetControlValue(cameraId, ASI_BANDWIDTHOVERLOAD, initialBandwidth, 0);
    // Reset to 50 here, so a value set before reinitializing is not reported after it.
    m_bandwidth = initialBandwidth;
    AsiCameraInfo info{};
    ASIGetCameraProperty(&info, cameraId);
    // The full chip at binning 1, so the videoSize read when a stream starts covers the whole
    // sensor.
    ASISetROIFormat(cameraId, int(info.MaxWidth), int(info.MaxHeight), 1, ASI_IMG_RGB24);
    qCInfo(lcHwCameras) << "color camera initialization competed";
    SetAutoMaxExposure(250);
}

bool ASI185Cam::SetBandwidth(int bandwidth)
{
    return setControl(ASI_BANDWIDTHOVERLOAD, bandwidth, m_bandwidth);
}

void ASI185Cam::acquireVideoColor(quint64 run)
{
    qCInfo(lcHwCameras) << "acquiring color video on index" << cameraId;
    if (cameraId == noCamera) {
        qCWarning(lcHwCameras) << "ASI185 camera not connected, cannot acquire color video";
        return;
    }
    if (acquisitionRunning())
        return;
    if (isAbortRequested()) {
        qCInfo(lcHwCameras) << "color video was aborted before it started";
        return;
    }
    int binning = 0, type = 0;
    ASIGetROIFormat(cameraId, &videoSize.rwidth(), &videoSize.rheight(), &binning, &type);
    ASIStartVideoCapture(cameraId);
    videoRun = run;
    captureState = Video;
    startVideoTimer();
}

void ASI185Cam::readVideoFrame()
{
    if (isAbortRequested()) {
        stopVideo();
        return;
    }
    long exposure = 0;
    int isAuto = 0;
    ASIGetControlValue(cameraId, ASI_EXPOSURE, &exposure, &isAuto);
    // Three bytes per pixel for RGB24.
    QVector<uint8_t> &buffer = frames.readBuffer(videoSize.width() * videoSize.height() * 3);
    const VideoRead read = readVideoData(buffer.data(), buffer.size(), exposure);
    // The frame emitted is always the one read last.
    if (read == VideoRead::Frame)
        waitingFrameObjective = objectiveInBeam ? objectiveInBeam->load() : -1;
    auto emitFrame = [this](const QSize &size, const QVector<uint8_t> &frame) {
        emit aciqusitionFinishedColor(size, frame, true, videoRun, waitingFrameObjective);
    };
    const bool goOn = deliverVideoFrame(read, frames, videoSize, emitFrame);
    if (!goOn)
        stopVideo();
}

void ASI185Cam::stopVideo()
{
    frames.dropWaiting();
    endVideo("capture interrupt requested for camera, stopping ...", "capture stopped.");
}

void ASI185Cam::endAcquisition()
{
    if (captureState == Video)
        stopVideo();
}
