#pragma once

// Called with the step's name before each file-system step of a store that
// moves, copies or removes a measurement folder; false makes the step fail as
// if the system had refused it. Null in the programs; a test sets it to stop
// or fail a store at one of these steps.
using StoreStepHook = bool (*)(const char *step);
extern StoreStepHook storeStepHook;

inline bool storeStepAllowed(const char *step)
{
    return !storeStepHook || storeStepHook(step);
}
