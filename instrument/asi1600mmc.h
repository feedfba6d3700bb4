#pragma once

#include "camerainterface.h"

#include <QSize>
#include <QVector>

#include <cstdint>

// The cooled monochrome camera behind the spectrograph: 16-bit frames,
// one exposure or a stream of preview frames.
class ASI1600MMC : public CameraInterface
{
    Q_OBJECT

public:
    ~ASI1600MMC() override;

public slots:
    bool tryConnect() override;
    void initializeCamera() override;
    void acquireImage();
    void acquireVideo();

signals:
    void aciqusitionFinished(QSize size, QVector<uint16_t> data, bool b_video_frame);
};
