/*
 * Wraps one axis of a controller card. It reads the axis position through ControllerInterface and
 * writes a fixed set of axis parameters to the card in a single call. The reference hooks are
 * empty virtuals, so subclasses can react when a card program that references the axis starts and
 * completes.
 */
#include "stepmotor.h"

#include "controllerinterface.h"

StepMotor::StepMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description)
    : hardwareDescription(description)
    , m_axis(axis)
    , controller(controller)
{
}

int StepMotor::position()
{
    return controller->actualPosition(m_axis);
}

// The map is built anew on each call. initializeParameters sends all fourteen entries for this
// motor's axis, so a key added here reaches every axis whose class keeps the base
// initializeParameters.
QMap<TMCL::AxisParameters, int> StepMotor::defaultAxisParameters()
{
    return {{TMCL::MaximumPositioningSpeed, 2000},
            {TMCL::MaximumAcceleration, 400},
            {TMCL::MaximumCurrent, 150},
            {TMCL::StandbyCurrent, 4},
            {TMCL::RampMode, 0},
            {TMCL::MicrostepResolution, 6},
            {TMCL::SoftStopFlag, 0},
            {TMCL::RampDivisor, 5},
            {TMCL::PulseDivisor, 2},
            {TMCL::StallGuard2Threshold, 64},
            {TMCL::StopOnStall, 2047},
            {TMCL::ReferenceSearchMode, 2},
            {TMCL::ReferenceSearchSpeed, 1500},
            {TMCL::ReferenceSwitchSpeed, 1200}};
}

void StepMotor::initializeParameters()
{
    controller->setAxisParameters(defaultAxisParameters(), m_axis);
}

void StepMotor::referenceStarted()
{
}

void StepMotor::referenceCompleted()
{
}
