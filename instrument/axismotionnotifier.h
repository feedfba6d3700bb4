#pragma once

#include "pendingmotion.h"

#include <QTimer>

// The motion of one axis, or of a TMCL program (pseudo-axis 255). Its maker,
// the controller interface, wires completion: true when the axis reports its
// target reached, false on the time-out or a dropped link.
class AxisMotionNotifier : public PendingMotion
{
    Q_OBJECT

public:
    explicit AxisMotionNotifier(QObject *parent = nullptr);

    QTimer timer; // single shot; its time-out set and started by the maker
};
