#pragma once

#include "stepmotor.h"

class PendingMotion;

// A slide between off (its reference switch) and on, steps further. A move
// requested while the slide moves is refused: the state follows the move
// under way.
class LinearMotor : public StepMotor
{
    Q_OBJECT

public:
    LinearMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description);

    PendingMotion *moveOn();
    // Back by the axis's reference run, never by a relative count.
    PendingMotion *moveOff();
    bool isOn() const { return m_isOn; }

    void initializeParameters() override;
    void referenceCompleted() override;

    int steps = 250000;       // off to on
    int maxPosition = 370000; // guard of the service dialog

signals:
    void positionChanged(bool isOn);

private:
    PendingMotion *moveTo(bool on);
    void setOn(bool on);

    bool m_isOn = false;
    bool moving = false;
};
