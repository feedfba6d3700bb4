#include "asi185cam.h"

#include "logcategories.h"

#include <QCoreApplication>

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
    ASISetControlValue(cameraId, ASI_BANDWIDTHOVERLOAD, 50, 0);
    AsiCameraInfo info{};
    ASIGetCameraProperty(&info, cameraId);
    ASISetROIFormat(cameraId, int(info.MaxWidth), int(info.MaxHeight), 1, ASI_IMG_RGB24);
    qCInfo(lcHwCameras) << "color camera initialization competed";
    SetAutoMaxExposure(250);
}

void ASI185Cam::acquireVideoColor()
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
    int w = 0, h = 0, binning = 0, type = 0;
    ASIGetROIFormat(cameraId, &w, &h, &binning, &type);
    ASIStartVideoCapture(cameraId);
    captureState = 0;
    FrameBufferPool<uint8_t> buffers;
    while (!isAbortRequested()) {
        long exposure = 0;
        int isAuto = 0;
        ASIGetControlValue(cameraId, ASI_EXPOSURE, &exposure, &isAuto);
        QVector<uint8_t> &frame = buffers.next(w * h * 3);
        if (!checkError(ASIGetVideoData(cameraId, frame.data(), frame.size(), videoWaitTime(exposure))))
            break;
        QMutexLocker locker(&mutex);
        if (!abortRequested) {
            emit aciqusitionFinishedColor(QSize(w, h), frame, true);
            QCoreApplication::processEvents();
        }
    }
    qCInfo(lcHwCameras) << "capture interrupt requested for camera, stopping ...";
    ASIStopVideoCapture(cameraId);
    captureState = 2;
    qCInfo(lcHwCameras) << "capture stopped.";
}
