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

    // The bandwidth the camera last applied (ASI_BANDWIDTHOVERLOAD, percent).
    int bandwidth() const { return m_bandwidth; }

public slots:
    bool tryConnect() override;
    void initializeCamera() override;
    void acquireVideoColor();
    // -1 switches the control to automatic mode.
    bool SetBandwidth(int bandwidth);

signals:
    void aciqusitionFinishedColor(QSize size, QVector<uint8_t> data, bool b_video_frame);

private:
    void readVideoFrame() override;
    void endAcquisition() override;
    void stopVideo();

    std::atomic<int> m_bandwidth{initialBandwidth};
    QSize videoSize;
    VideoFrames<uint8_t> frames;

    static constexpr int initialBandwidth = 50;
};
