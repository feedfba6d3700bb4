/*
 * Every motion deletes itself once completed fires, and the ready-made results post completed
 * through the event loop, so a caller connecting right after receiving one still hears it.
 */
#include "pendingmotion.h"

PendingMotion::PendingMotion(QObject *parent)
    : QObject(parent)
{
    connect(this, &PendingMotion::completed, this, &QObject::deleteLater);
}

PendingMotion *PendingMotion::finished(bool success)
{
    auto *motion = new PendingMotion;
    motion->completeLater(success);
    return motion;
}

PendingMotion *PendingMotion::failed()
{
    return finished(false);
}

PendingMotion *PendingMotion::succeeded()
{
    return finished(true);
}

void PendingMotion::completeLater(bool success)
{
    QMetaObject::invokeMethod(this, "completed", Qt::QueuedConnection, Q_ARG(bool, success));
}
