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
    // Streams until aborted; each frame carries run, the number the caller
    // gave this video run.
    void acquireVideoColor(quint64 run = 0);
    // -1 switches the control to automatic mode.
    bool SetBandwidth(int bandwidth);

signals:
    void aciqusitionFinishedColor(QSize size, QVector<uint8_t> data, bool b_video_frame, quint64 run);

private:
    void readVideoFrame() override;
    void endAcquisition() override;
    void stopVideo();

    std::atomic<int> m_bandwidth{initialBandwidth};
    QSize videoSize;
    quint64 videoRun = 0;
    VideoFrames<uint8_t> frames;

    static constexpr int initialBandwidth = 50;
};
