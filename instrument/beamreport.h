#pragma once

#include "beamblocker.h"

// What the device knows of the laser beam: whether the card holds a
// blocking filter in it, a running mode uses it, the device is blocking it,
// or it may be open and why.
struct BeamReport
{
    enum class State {
        Blocked,          // a filter of density 3.0 or more, confirmed by the card
        InUse,            // a mode that uses the beam runs
        Blocking,         // the beam blocker works
        ReferencingWheel, // the filter was unknown: the wheel's reference run blocks
        MayBeOpen,        // blocking failed or cannot be done now: cause
    };

    State state = State::Blocked;
    BeamBlocker::Cause cause = BeamBlocker::Cause::None;
    bool byStop = false; // MayBeOpen: the user's Stop could not block it

    bool operator==(const BeamReport &other) const
    {
        return state == other.state && cause == other.cause && byStop == other.byStop;
    }
    bool operator!=(const BeamReport &other) const { return !(*this == other); }
};
