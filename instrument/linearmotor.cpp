/*
 * Drives a slide on axis 1 or 2 between its reference switch (off) and a step count further (on),
 * tracking a PositionBelief on the axis. A move on is a relative move of steps; a move off is the
 * axis's reference program. start marks the belief before waiting, and the completion checks it,
 * so any other motion of the axis in between leaves the position unknown. The moving flag refuses
 * requests during a move, and m_isOn changes only through setOn, which emits positionChanged.
 */
#include "linearmotor.h"

#include "controllerinterface.h"
#include "logcategories.h"
#include "pendingmotion.h"

LinearMotor::LinearMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description)
    : StepMotor(controller, axis, description)
    , belief(controller, axis)
{
    // Any other axis keeps the default step count.
    if (axis == 1)
        steps = description.beamSplitterSteps();
    else if (axis == 2)
        steps = description.calibrationLampSteps();
    else
        qCWarning(lcUiOptions) << "Axis" << int(axis) << "is not supposed to be a linear motor";
}

// The stop ends whatever moves the slide; one standing where it is known
// stays there.
void LinearMotor::initializeParameters()
{
    StepMotor::initializeParameters();
    // Whether the slide stood still at a known place is read before the stop is sent. Only then is
    // the belief established again afterwards.
    const bool standing = !moving && belief.isKnown();
    controller->stopMotor(m_axis);
    if (standing)
        belief.establish();
}

void LinearMotor::referenceStarted()
{
    belief.motionStarted();
}

void LinearMotor::referenceCompleted()
{
    // False when something else moved the axis since referenceStarted, so m_isOn is left as it
    // was.
    if (!belief.motionCompleted()) {
        qCWarning(lcHwMotors) << "Linear motor" << int(m_axis)
                              << "moved during its reference run, position unknown until a reference run";
        return;
    }
    if (m_isOn)
        setOn(false);
}

void LinearMotor::forgetPosition()
{
    if (belief.isKnown())
        qCInfo(lcHwMotors) << "Linear motor" << int(m_axis) << "moved from outside: position unknown until a reference run";
    belief.forget();
}

PendingMotion *LinearMotor::moveOn()
{
    return moveTo(true);
}

PendingMotion *LinearMotor::moveOff()
{
    return moveTo(false);
}

PendingMotion *LinearMotor::runReference()
{
    // The card runs one program at a time: a refused run moved nothing.
    if (moving || controller->isAxisBusy(ControllerInterface::programAxis)) {
        qCWarning(lcHwMotors) << "Linear motor: moving or a card program runs, request refused";
        return PendingMotion::failed();
    }
    return start(false);
}

PendingMotion *LinearMotor::moveTo(bool on)
{
    qCDebug(lcUiOptions) << "is at on pos:" << m_isOn;
    if (moving) {
        qCWarning(lcHwMotors) << "Linear motor: moving, request refused";
        return PendingMotion::failed();
    }
    // Already at the requested end with a known position: succeeds without sending anything.
    if (belief.isKnown() && m_isOn == on)
        return PendingMotion::succeeded();
    // Off needs no known position, since the reference run finds the switch itself.
    if (!on)
        return runReference();
    if (!belief.isKnown()) {
        qCWarning(lcHwMotors) << "Linear motor: position unknown, reference run needed before moving on";
        return PendingMotion::failed();
    }
    // With the default 250000 steps and travel 370000, the move goes ahead. A description value
    // above the travel stops it here.
    if (!withinTravel(steps)) {
        qCWarning(lcHwMotors) << "Linear motor: on-distance" << steps << "outside the travel 0 to" << maxPosition
                              << "- not moving";
        return PendingMotion::failed();
    }
    return start(true);
}

// Moves on by steps from off, or off by the reference run. A move that
// failed after it was sent may still go on, or have stopped anywhere: the
// count of the move leaves the position unknown.
PendingMotion *LinearMotor::start(bool on)
{
    PendingMotion *motion = on ? controller->moveRelative(steps, m_axis) : controller->executeTMCLProgram(m_axis);
    belief.motionStarted();
    moving = true;
    connect(motion, &PendingMotion::completed, this, [this, on](bool success) {
        moving = false;
        // A failed move leaves m_isOn unchanged and the belief uncompleted.
        if (!success) {
            qCWarning(lcHwMotors) << "Linear motor: move failed";
            if (!belief.isKnown())
                qCWarning(lcHwMotors) << "Linear motor" << int(m_axis) << "position unknown until a reference run";
            return;
        }
        if (!belief.motionCompleted()) {
            qCWarning(lcHwMotors) << "Linear motor" << int(m_axis)
                                  << "moved by something else meanwhile, position unknown until a reference run";
            return;
        }
        qCDebug(lcHwMotors) << "move completed successfully";
        // positionChanged fires only when the end actually changes.
        if (m_isOn != on)
            setOn(on);
    });
    return motion;
}

void LinearMotor::setOn(bool on)
{
    m_isOn = on;
    emit positionChanged(on);
}
