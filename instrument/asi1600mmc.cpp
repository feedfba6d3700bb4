#include "asi1600mmc.h"

#include "logcategories.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>

namespace {

constexpr int noCamera = 999;

} // namespace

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
        return;
    }
    if (acquisitionRunning())
        return;
    auto cancelled = [this] {
        qCInfo(lcHwCameras) << "Acquisition was interrupted, cancelling ...";
        ASIStopExposure(cameraId);
        qCInfo(lcHwCameras) << "cancelled.";
        emit exposureStopped();
    };
    // Aborted after it was posted, before it could start.
    if (isAbortRequested()) {
        cancelled();
        return;
    }
    int w = 0, h = 0, binning = 0, type = 0;
    if (!checkError(ASIGetROIFormat(cameraId, &w, &h, &binning, &type)))
        return;
    if (!checkError(ASIStartExposure(cameraId, 0)))
        return;

    struct RestoreState
    {
        int &state;
        int previous;
        ~RestoreState() { state = previous; }
    } restore{captureState, captureState};
    captureState = 1;

    int status = 0;
    if (!checkError(ASIGetExpStatus(cameraId, &status)))
        return;
    while (status == ASI_EXP_WORKING) {
        if (isAbortRequested()) {
            cancelled();
            return;
        }
        QThread::msleep(10);
        if (!checkError(ASIGetExpStatus(cameraId, &status)))
            return;
    }
    if (status == ASI_EXP_FAILED) {
        qCWarning(lcHwCameras) << "camera device claims exposure has failed";
        emit exposureFailed();
        return;
    }
    if (status != ASI_EXP_SUCCESS)
        return;
    QVector<uint16_t> frame(w * h);
    if (!checkError(ASIGetDataAfterExp(cameraId, reinterpret_cast<unsigned char *>(frame.data()), long(w) * h * 2)))
        return;
    if (!isAbortRequested())
        emit aciqusitionFinished(QSize(w, h), frame, false);
}

void ASI1600MMC::acquireVideo()
{
    qCInfo(lcHwCameras) << "starting video acquisition on index" << cameraId;
    if (cameraId == noCamera) {
        qCWarning(lcHwCameras) << "ASI1600 camera not connected, ignoring video acq request";
        return;
    }
    if (acquisitionRunning())
        return;
    if (isAbortRequested()) {
        qCInfo(lcHwCameras) << "video acquisition was aborted before it started";
        return;
    }
    if (!checkError(ASIStartVideoCapture(cameraId)))
        return;
    captureState = 0;
    FrameBufferPool<uint16_t> buffers;
    while (!isAbortRequested()) {
        int w = 0, h = 0, binning = 0, type = 0;
        if (!checkError(ASIGetROIFormat(cameraId, &w, &h, &binning, &type)))
            break;
        long exposure = 0;
        int isAuto = 0;
        if (!checkError(ASIGetControlValue(cameraId, ASI_EXPOSURE, &exposure, &isAuto)))
            break;
        QVector<uint16_t> &frame = buffers.next(w * h);
        const int code = ASIGetVideoData(cameraId, reinterpret_cast<unsigned char *>(frame.data()), long(w) * h * 2,
                                         videoWaitTime(exposure));
        qCDebug(lcHwCameras) << "ASIGetVideoData returned with code" << code;
        if (!checkError(code))
            break;
        QMutexLocker locker(&mutex);
        if (!abortRequested) {
            emit aciqusitionFinished(QSize(w, h), frame, true);
            QCoreApplication::processEvents();
        }
    }
    qCInfo(lcHwCameras) << "stopping video capture ...";
    ASIStopVideoCapture(cameraId);
    captureState = 2;
    qCInfo(lcHwCameras) << "video capture stopped.";
}
