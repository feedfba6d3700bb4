/*
 * Compares the controller's move count for the axis with the counts saved at establishment and at
 * a motion's start; any counted move in between voids the belief. An empty optional never equals a
 * count, so forget() or a missing motionStarted yields false.
 */
#include "positionbelief.h"

#include "controllerinterface.h"

PositionBelief::PositionBelief(const ControllerInterface *controller, quint8 axis)
    : controller(controller)
    , axis(axis)
    , knownAt(controller->axisMoves(axis))
{
}

quint64 PositionBelief::moves() const
{
    return controller->axisMoves(axis);
}

bool PositionBelief::isKnown() const
{
    return knownAt == moves();
}

void PositionBelief::establish()
{
    knownAt = moves();
}

void PositionBelief::forget()
{
    knownAt.reset();
}

void PositionBelief::motionStarted()
{
    motionAt = moves();
}

bool PositionBelief::motionCompleted()
{
    const bool undisturbed = motionAt == moves();
    motionAt.reset();
    if (undisturbed)
        establish();
    return undisturbed;
}
