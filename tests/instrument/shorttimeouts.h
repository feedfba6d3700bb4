#pragma once

#include "controllerinterface.h"
#include "ramanspectrometerdevice.h"

// Shortens the instrument's time-outs for a test that waits for one to
// pass (a held axis), and restores the defaults when it goes. Long enough
// for the simulated card's motions on a busy machine.
class ShortInstrumentTimeouts
{
public:
    explicit ShortInstrumentTimeouts(int motionMsecs = 2000, int referencingMsecs = 3000)
    {
        ControllerInterface::setMotionTimeout(motionMsecs);
        RamanSpectrometerDevice::setReferencingTimeout(referencingMsecs);
    }
    ~ShortInstrumentTimeouts()
    {
        ControllerInterface::setMotionTimeout(ControllerInterface::defaultMotionTimeout);
        RamanSpectrometerDevice::setReferencingTimeout(RamanSpectrometerDevice::defaultReferencingTimeout);
    }
    ShortInstrumentTimeouts(const ShortInstrumentTimeouts &) = delete;
    ShortInstrumentTimeouts &operator=(const ShortInstrumentTimeouts &) = delete;
};
