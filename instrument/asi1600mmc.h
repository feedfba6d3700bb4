#pragma once

#include "camerainterface.h"

#include <QElapsedTimer>
#include <QSize>
#include <QVector>

#include <cstdint>

// The cooled monochrome camera behind the spectrograph: 16-bit frames,
// one exposure or a stream of preview frames.
class ASI1600MMC : public CameraInterface
{
    Q_OBJECT

public:
    ASI1600MMC();
    ~ASI1600MMC() override;

public slots:
    bool tryConnect() override;
    void initializeCamera() override;
    void acquireImage();
    void acquireVideo();

signals:
    void aciqusitionFinished(QSize size, QVector<uint16_t> data, bool b_video_frame);
    // Each acquireImage or acquireVideo call answers with one of the first
    // two; a started acquisition ends with the third, before its frame. It
    // tells when the sensor stopped integrating, in the milliseconds of
    // QDeadlineTimer::current(): an exposure's start and time, or the moment
    // it was cut short; a stream's stop.
    void acquisitionStarted();
    void acquisitionNotStarted();
    void acquisitionEnded(qint64 integrationEndMs);

private:
    void readVideoFrame() override;
    void endAcquisition() override;
    void stopVideo();
    // One look at the running exposure, on the exposure timer.
    void pollExposure();
    void cancelExposure();
    void failExposure(const char *reason);
    void endExposure();
    qint64 integrationEnd() const;

    QTimer exposureTimer;
    bool exposureStarted = false;
    QElapsedTimer exposureClock;            // started as the camera started integrating
    qint64 integrationMs = 0;               // the running exposure's time
    qint64 exposureDeadlineMs = 0;
    QSize exposureSize;
    VideoFrames<uint16_t> frames;
};
