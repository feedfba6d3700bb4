#pragma once

#include "stepmotor.h"

class PendingMotion;

// A slide between off (its reference switch) and on, steps further. A move
// requested while the slide moves is refused, and so is a reference run
// while a card program runs: the state follows the move under way. After a failed or interrupted move, or a jog,
// the position is unknown: the slide does not move on until a reference run
// has brought it off, and never drives beyond maxPosition.
class LinearMotor : public StepMotor
{
    Q_OBJECT

public:
    LinearMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description);

    PendingMotion *moveOn();
    // Back by the axis's reference run, never by a relative count.
    PendingMotion *moveOff();
    // The axis's reference run, also when the slide is believed off.
    PendingMotion *runReference();
    bool isOn() const { return m_isOn; }
    bool isPositionKnown() const { return positionKnown; }
    // Something outside this class moved the slide.
    void forgetPosition();
    // An on-distance the slide may drive from off.
    bool withinTravel(qint64 onDistance) const { return onDistance >= 0 && onDistance <= maxPosition; }

    void initializeParameters() override;
    void referenceCompleted() override;

    int steps = 250000;       // off to on
    int maxPosition = 370000; // the farthest the slide may be from off

signals:
    void positionChanged(bool isOn);

private:
    PendingMotion *moveTo(bool on);
    PendingMotion *start(bool on);
    void setOn(bool on);

    bool m_isOn = false;
    bool positionKnown = true;
    bool moving = false;
};
