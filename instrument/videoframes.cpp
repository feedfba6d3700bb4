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

int FrameWait::next(long exposureUs) const
{
    return std::max(1, std::min(sliceMs, videoWaitTime(exposureUs) - spentMs));
}

bool FrameWait::timedOut(int waitMs, long exposureUs)
{
    spentMs += waitMs;
    return spentMs < videoWaitTime(exposureUs);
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
