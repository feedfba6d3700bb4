#pragma once

#include "controllerinterface.h"
#include "ramanspectrometerdevice.h"

// While it lives, a move or card program started times out after motion ms
// (the beam blocker's wait for the wheel after two of them), and the
// referencing after a connection after referencing ms: a test of a time-out
// does not wait out the instrument's real one. The defaults still give the
// simulated card's motions at a test's speed seconds to end on a busy
// machine. Motions started before keep their time-out.
class ShortInstrumentTimeouts
{
public:
    explicit ShortInstrumentTimeouts(int motion = 2000, int referencing = 3000)
    {
        ControllerInterface::setMotionTimeout(motion);
        RamanSpectrometerDevice::setReferencingTimeout(referencing);
    }
    ~ShortInstrumentTimeouts()
    {
        ControllerInterface::setMotionTimeout(ControllerInterface::defaultMotionTimeout);
        RamanSpectrometerDevice::setReferencingTimeout(RamanSpectrometerDevice::defaultReferencingTimeout);
    }
    ShortInstrumentTimeouts(const ShortInstrumentTimeouts &) = delete;
    ShortInstrumentTimeouts &operator=(const ShortInstrumentTimeouts &) = delete;
};
