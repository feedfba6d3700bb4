#pragma once

#include "camerainterface.h"

#include <QSize>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>

// The colour camera that shows the sample: a stream of 24-bit frames of the
// full chip.
class ASI185Cam : public CameraInterface
{
    Q_OBJECT

public:
    ~ASI185Cam() override;

    // The bandwidth the camera last applied (ASI_BANDWIDTHOVERLOAD, percent).
    int bandwidth() const { return m_bandwidth; }
    // Where each frame reads the objective it was taken at (before a stream starts).
    void setObjectiveSource(std::shared_ptr<const std::atomic<int>> source) { objectiveInBeam = std::move(source); }

public slots:
    bool tryConnect() override;
    void initializeCamera() override;
    // Streams until aborted; each frame carries run, the number the caller
    // gave this video run, and the objective in the beam when it arrived from
    // the camera (-1: unknown or turning).
    void acquireVideoColor(quint64 run = 0);
    // -1 switches the control to automatic mode.
    bool SetBandwidth(int bandwidth);

signals:
    void aciqusitionFinishedColor(QSize size, QVector<uint8_t> data, bool b_video_frame, quint64 run,
                                  int objective);

private:
    void readVideoFrame() override;
    void endAcquisition() override;
    void stopVideo();

    std::atomic<int> m_bandwidth{initialBandwidth};
    QSize videoSize;
    quint64 videoRun = 0;
    std::shared_ptr<const std::atomic<int>> objectiveInBeam;
    int waitingFrameObjective = -1;
    VideoFrames<uint8_t> frames;

    static constexpr int initialBandwidth = 50;
};
