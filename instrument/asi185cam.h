#pragma once

#include "camerainterface.h"

#include <QSize>
#include <QVector>

#include <cstdint>

// The colour camera that shows the sample: a stream of 24-bit frames of the
// full chip.
class ASI185Cam : public CameraInterface
{
    Q_OBJECT

public:
    ~ASI185Cam() override;

public slots:
    bool tryConnect() override;
    void initializeCamera() override;
    void acquireVideoColor();

signals:
    void aciqusitionFinishedColor(QSize size, QVector<uint8_t> data, bool b_video_frame);
};
