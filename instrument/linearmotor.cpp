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
    qCDebug(lcUiOptions) << "is at on pos:" << m_isOn;
    if (m_isOn)
        return PendingMotion::succeeded();
    PendingMotion *motion = controller->moveRelative(steps, m_axis);
    connect(motion, &PendingMotion::completed, this, [this](bool success) {
        if (success) {
            qCDebug(lcHwMotors) << "move completed successfully";
            setOn(true);
        }
        else {
            qCWarning(lcHwMotors) << "Linear motor: move failed";
        }
    });
    return motion;
}

PendingMotion *LinearMotor::moveOff()
{
    qCDebug(lcUiOptions) << "is at on pos:" << m_isOn;
    if (!m_isOn)
        return PendingMotion::succeeded();
    PendingMotion *motion = controller->executeTMCLProgram(m_axis);
    connect(motion, &PendingMotion::completed, this, [this](bool success) {
        if (success) {
            qCDebug(lcHwMotors) << "move completed successfully";
            setOn(false);
        }
        else {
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
