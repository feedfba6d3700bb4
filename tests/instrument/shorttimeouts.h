#pragma once

#include "controllerinterface.h"
#include "ramanspectrometerdevice.h"

// While it lives, moves and card programs time out after motion ms (the
// beam blocker's wait after two of them) and the referencing after a
// connection after referencing ms, so that a test of a time-out does not
// wait out the instrument's real one. The defaults leave the simulated
// card's motions of a test seconds on a busy machine. Motions started
// before keep their time-out.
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
