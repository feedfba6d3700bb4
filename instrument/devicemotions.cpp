/*
 * Counts started motions, and separately those that may turn the filter wheel, until each one's
 * completed signal arrives. Each ended motion emits motionEnded. When the running count falls to
 * zero, every waiter handed out by whenAllEnded is completed with true through the event loop and
 * dropped from the list.
 */
#include "devicemotions.h"

#include "pendingmotion.h"

DeviceMotions::DeviceMotions(QObject *parent)
    : QObject(parent)
{
}

PendingMotion *DeviceMotions::track(PendingMotion *motion)
{
    return count(motion, false);
}

PendingMotion *DeviceMotions::trackWheel(PendingMotion *motion)
{
    return count(motion, true);
}

PendingMotion *DeviceMotions::count(PendingMotion *motion, bool turnsWheel)
{
    ++running;
    if (turnsWheel)
        ++wheelRunning;
    connect(motion, &PendingMotion::completed, this, [this, turnsWheel] {
        --running;
        if (turnsWheel)
            --wheelRunning;
        if (running == 0) {
            for (PendingMotion *waiter : qAsConst(waiters))
                QMetaObject::invokeMethod(waiter, "completed", Qt::QueuedConnection, Q_ARG(bool, true));
            waiters.clear();
        }
        emit motionEnded();
    });
    return motion;
}

PendingMotion *DeviceMotions::whenAllEnded()
{
    if (running == 0)
        return PendingMotion::succeeded();
    // The waiter belongs to this object and completes only when the count next reaches zero.
    auto *waiter = new PendingMotion(this);
    waiters.append(waiter);
    return waiter;
}
