#pragma once

#include <QSize>
#include <QVector>

#include <atomic>
#include <memory>

// Milliseconds the library may wait for one video frame of the exposure
// (us): two exposures and 500 ms.
int videoWaitTime(long exposureUs);

// The wait for one video frame, handed to the library in slices of at most
// sliceMs, so that the camera thread serves the other camera, queued calls
// and aborts between them. The frame is given up when the slices add up to
// videoWaitTime of the longest exposure the frame may have been started
// with: any set since the frame before it arrived. A shorter exposure
// shortens the wait only for frames started after it was set.
class FrameWait
{
public:
    static constexpr int sliceMs = 20;

    // A capture started.
    void started();
    // The wait for the next read of the frame, in ms, with the exposure (us) now set.
    int next(long exposureUs);
    // The whole wait for the frame, in ms, with the exposure (us) now set.
    int limit(long exposureUs);
    // A read that waited waitMs ms timed out; true while the frame may still come.
    bool timedOut(int waitMs);
    // The frame came, with the exposure (us) now set.
    void arrived(long exposureUs);

private:
    int spentMs = 0;
    long frameExposureUs = 0; // the longest the awaited frame may be exposed with
    long setSinceArrivalUs = 0; // the longest set since the last frame came
};

// Keeps the frames of a stream from piling up in the main thread's event
// queue: a frame counts as in flight from its emission until the main
// thread's event loop has passed it, and at most maxInFlight are.
class FramePacer
{
public:
    static constexpr int maxInFlight = 2;

    bool mayEmit() const { return sent - *passed < maxInFlight; }
    // Call right after emitting a frame.
    void emitted();

private:
    int sent = 0;
    std::shared_ptr<std::atomic<int>> passed = std::make_shared<std::atomic<int>>(0);
};

// The buffers of a video stream: the one read into, the newest frame waiting
// to be emitted, and those emitted, which are reused once every receiver has
// let go of them (a fresh full-sensor buffer costs far more than filling it).
// A frame read while another still waits replaces it.
template<typename T>
class VideoFrames
{
public:
    // A buffer of n values that nobody else shares.
    QVector<T> &readBuffer(int n)
    {
        if (reading.size() == n && reading.isDetached())
            return reading;
        for (QVector<T> &old : emitted) {
            if (old.size() == n && old.isDetached()) {
                reading.swap(old);
                return reading;
            }
        }
        reading = QVector<T>(n);
        return reading;
    }

    // The read buffer holds a whole frame of the size; it waits to be emitted.
    void frameRead(const QSize &size)
    {
        reading.swap(m_waiting);
        waitingSize = size;
        isWaiting = true;
    }

    bool hasWaiting() const { return isWaiting; }

    // The waiting frame, to be emitted; a reference stays here for reuse.
    QVector<T> takeWaiting(QSize *size)
    {
        *size = waitingSize;
        isWaiting = false;
        QVector<T> &slot = emitted[next];
        next = (next + 1) % kept;
        slot.swap(m_waiting);
        return slot;
    }

    void dropWaiting() { isWaiting = false; }

private:
    static constexpr int kept = FramePacer::maxInFlight + 1;
    QVector<T> reading;
    QVector<T> m_waiting;
    QSize waitingSize;
    bool isWaiting = false;
    QVector<T> emitted[kept];
    int next = 0;
};
