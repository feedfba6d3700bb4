#pragma once

#include "positionbelief.h"
#include "stepmotor.h"

class PendingMotion;

// A slide between off (its reference switch) and on, steps further. A move
// requested while the slide moves is refused, and so is a reference run
// while a card program runs: the state follows the move under way. The
// position is known only while nothing but the slide's own completed moves
// and reference runs moved the axis: after a failed or interrupted move, a
// reference run that did not complete, or a jog, the slide does not move on
// until a reference run has brought it off, and it never drives beyond
// maxPosition.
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
    bool isPositionKnown() const { return belief.isKnown(); }
    // Something outside this class moved the slide.
    void forgetPosition();
    // An on-distance the slide may drive from off.
    bool withinTravel(qint64 onDistance) const { return onDistance >= 0 && onDistance <= maxPosition; }

    void initializeParameters() override;
    void referenceStarted() override;
    // Off, unless something else moved the axis since referenceStarted().
    void referenceCompleted() override;

    int steps = 250000;       // off to on
    int maxPosition = HardwareDescription::slideTravel; // the farthest the slide may be from off

signals:
    void positionChanged(bool isOn);

private:
    PendingMotion *moveTo(bool on);
    PendingMotion *start(bool on);
    void setOn(bool on);

    bool m_isOn = false;
    PositionBelief belief;
    bool moving = false;
};
