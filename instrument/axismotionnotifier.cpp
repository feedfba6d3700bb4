#include "axismotionnotifier.h"

AxisMotionNotifier::AxisMotionNotifier(QObject *parent)
    : PendingMotion(parent)
{
    timer.setInterval(10000);
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
}
