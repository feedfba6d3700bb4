#include "linearmotor.h"

#include "controllerinterface.h"
#include "logcategories.h"
#include "pendingmotion.h"

LinearMotor::LinearMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description)
    : StepMotor(controller, axis, description)
{
    if (axis == 1)
        steps = description.beamSplitterSteps();
    else if (axis == 2)
        steps = description.calibrationLampSteps();
    else
        qCWarning(lcUiOptions) << "Axis" << int(axis) << "is not supposed to be a linear motor";
}

void LinearMotor::initializeParameters()
{
    StepMotor::initializeParameters();
    controller->stopMotor(m_axis);
}

void LinearMotor::referenceCompleted()
{
    positionKnown = true;
    if (m_isOn)
        setOn(false);
}

void LinearMotor::forgetPosition()
{
    if (positionKnown)
        qCInfo(lcHwMotors) << "Linear motor" << int(m_axis) << "moved from outside: position unknown until a reference run";
    positionKnown = false;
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
    if (positionKnown && m_isOn == on)
        return PendingMotion::succeeded();
    if (!on)
        return runReference();
    if (!positionKnown) {
        qCWarning(lcHwMotors) << "Linear motor: position unknown, reference run needed before moving on";
        return PendingMotion::failed();
    }
    if (!withinTravel(steps)) {
        qCWarning(lcHwMotors) << "Linear motor: on-distance" << steps << "outside the travel 0 to" << maxPosition
                              << "- not moving";
        return PendingMotion::failed();
    }
    return start(true);
}

// Moves on by steps from off, or off by the reference run.
PendingMotion *LinearMotor::start(bool on)
{
    PendingMotion *motion = on ? controller->moveRelative(steps, m_axis) : controller->executeTMCLProgram(m_axis);
    moving = true;
    connect(motion, &PendingMotion::completed, this, [this, on](bool success) {
        moving = false;
        if (success) {
            qCDebug(lcHwMotors) << "move completed successfully";
            positionKnown = true;
            if (m_isOn != on)
                setOn(on);
        } else {
            // The slide may still be moving, or have stopped anywhere.
            qCWarning(lcHwMotors) << "Linear motor: move failed";
            qCWarning(lcHwMotors) << "Linear motor" << int(m_axis) << "position unknown until a reference run";
            positionKnown = false;
        }
    });
    return motion;
}

void LinearMotor::setOn(bool on)
{
    m_isOn = on;
    emit positionChanged(on);
}
