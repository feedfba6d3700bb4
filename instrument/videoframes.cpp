#include "videoframes.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <limits>

int videoWaitTime(long exposureUs)
{
    const long long twoExposuresMs = (2 * std::max(0LL, static_cast<long long>(exposureUs)) + 999) / 1000;
    return int(std::min<long long>(twoExposuresMs + 500, std::numeric_limits<int>::max()));
}

void FrameWait::started()
{
    spentMs = 0;
    frameExposureUs = 0;
    setSinceArrivalUs = 0;
}

int FrameWait::next(long exposureUs)
{
    return std::max(1, std::min(sliceMs, limit(exposureUs) - spentMs));
}

int FrameWait::limit(long exposureUs)
{
    frameExposureUs = std::max(frameExposureUs, exposureUs);
    setSinceArrivalUs = std::max(setSinceArrivalUs, exposureUs);
    return videoWaitTime(frameExposureUs);
}

bool FrameWait::timedOut(int waitMs)
{
    spentMs += waitMs;
    return spentMs < videoWaitTime(frameExposureUs);
}

void FrameWait::arrived(long exposureUs)
{
    spentMs = 0;
    // The next frame may have started before an exposure set meanwhile took effect.
    frameExposureUs = std::max(setSinceArrivalUs, exposureUs);
    setSinceArrivalUs = exposureUs;
}

void FramePacer::emitted()
{
    ++sent;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        ++*passed;
        return;
    }
    // Posted behind the frame's own queued signal, so it runs once the main
    // thread has taken the frame.
    QMetaObject::invokeMethod(application, [count = passed] { ++*count; }, Qt::QueuedConnection);
}
