#pragma once

#include "controllerinterface.h"

// The simulated card answers from a thread of the test process, which a busy
// machine may leave unscheduled for longer than the product's reply time-out.
constexpr int healthyCardReplyTimeout = 5000; // ms

// Every controller of the test process waits seconds for a healthy card.
inline void allowSlowCardReplies()
{
    ControllerInterface::setReplyTimeout(healthyCardReplyTimeout);
}
