#pragma once

#include "pendingmotion.h"

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

class ControllerInterface;

// An axis after the card's stop command: the card ramps it down. Polls the
// card from the event loop until it reports the axis's actual speed 0, then
// reads where the axis stands. Completes true with position() set; false
// when a query failed (the link is gone then) or the axis still turned
// after timeout ms. A child of the controller.
class AxisStandstill : public PendingMotion
{
    Q_OBJECT

public:
    AxisStandstill(ControllerInterface *controller, quint8 axis, int timeout);

    // Where the axis stands, read once it stood; set before completed(true).
    std::optional<int> position() const { return standing; }

private:
    void poll();
    void finish(bool success);

    ControllerInterface *controller;
    quint8 axis;
    int timeout;
    QTimer pollTimer;
    QElapsedTimer waited;
    std::optional<int> standing;
};
