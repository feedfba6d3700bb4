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
    if (m_isOn)
        setOn(false);
}

PendingMotion *LinearMotor::moveOn()
{
    return moveTo(true);
}

PendingMotion *LinearMotor::moveOff()
{
    return moveTo(false);
}

PendingMotion *LinearMotor::moveTo(bool on)
{
    qCDebug(lcUiOptions) << "is at on pos:" << m_isOn;
    if (moving) {
        qCWarning(lcHwMotors) << "Linear motor: moving, request refused";
        return PendingMotion::failed();
    }
    if (m_isOn == on)
        return PendingMotion::succeeded();
    PendingMotion *motion = on ? controller->moveRelative(steps, m_axis) : controller->executeTMCLProgram(m_axis);
    moving = true;
    connect(motion, &PendingMotion::completed, this, [this, on](bool success) {
        moving = false;
        if (success) {
            qCDebug(lcHwMotors) << "move completed successfully";
            setOn(on);
        } else {
            qCWarning(lcHwMotors) << "Linear motor: move failed";
        }
    });
    return motion;
}

void LinearMotor::setOn(bool on)
{
    m_isOn = on;
    emit positionChanged(on);
}
