/*
 * Makes its timer single-shot and precise; the maker starts it.
 */
#include "axismotionnotifier.h"

AxisMotionNotifier::AxisMotionNotifier(QObject *parent)
    : PendingMotion(parent)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
}
