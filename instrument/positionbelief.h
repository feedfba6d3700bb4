#pragma once

#include <QtGlobal>

#include <optional>

class ControllerInterface;

// Whether a motor may believe where its axis stands. The position holds from
// the move count at which it was established for as long as the controller
// counts no further move of the axis. A motion that ends where the motor
// knows (its own move, a reference run) establishes it only when it
// completed with nothing else moving the axis since it started.
class PositionBelief
{
public:
    // Known at the axis's present move count.
    PositionBelief(const ControllerInterface *controller, quint8 axis);

    bool isKnown() const;
    quint64 moves() const;
    void establish();
    void forget();
    // Right after the motion's command was sent.
    void motionStarted();
    // Establishes the position unless something else moved the axis since
    // motionStarted(); false then, and when no motion had started.
    bool motionCompleted();

private:
    const ControllerInterface *controller;
    quint8 axis;
    std::optional<quint64> knownAt;
    std::optional<quint64> motionAt;
};
