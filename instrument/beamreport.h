#pragma once

#include "beamblocker.h"

#include <QObject>

// A wait with a weak filter possibly in the unused beam (the step into the
// chosen filter until the camera's start, a blocking, an exposure past its
// time) that lasts longer says that the beam may be open meanwhile.
constexpr int beamWaitAllowance = 500; // ms

// What the device knows of the laser beam: whether the card holds a
// blocking filter in it, a running acquisition or a filter chosen by hand uses it,
// the device is blocking it, or it may be open and why.
struct BeamReport
{
    Q_GADGET

public:
    enum class State {
        Untouched,        // no card, and this run never moved the wheel: nothing to say
        Blocked,          // a filter of density 3.0 or more, confirmed by the card
        InUse,            // the spectral camera runs a preview or an exposure
        Opening,          // the chosen filter below 3.0 comes for an acquisition that has not started
        ChosenByHand,     // a filter below 3.0 chosen by hand, or the wheel turned by hand
        Blocking,         // the device brings a blocking filter into the beam, or waits to
        ReferencingWheel, // the filter is unknown: the wheel's reference run is to block
        MayBeOpen,        // blocking failed or cannot be done now: cause
        Overdue,          // the camera's exposure runs past its time and half a second
    };
    Q_ENUM(State)

    State state = State::Untouched;
    BeamBlocker::Cause cause = BeamBlocker::Cause::None;
    bool byStop = false;      // MayBeOpen: the user's Stop could not block it
    BeamBlocker::Wait wait = BeamBlocker::Wait::Nothing; // Blocking: what the device waits for first
    bool openSaid = false;    // the beam was said to be possibly open, and the card has confirmed
                              // neither a blocking filter nor a use of the beam since
    double density = -1.0;    // the filter in the beam, as the card confirms it; -1 unknown or turning

    bool operator==(const BeamReport &other) const
    {
        return state == other.state && cause == other.cause && byStop == other.byStop && wait == other.wait
               && openSaid == other.openSaid && qFuzzyCompare(density + 2.0, other.density + 2.0);
    }
    bool operator!=(const BeamReport &other) const { return !(*this == other); }
};
