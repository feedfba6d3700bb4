#pragma once

#include "stepmotor.h"

#include <optional>

class PendingMotion;

// The wheel of neutral-density filters in the laser beam (axis 3). Reaches a
// filter of at least the requested density along the path whose weakest
// entered filter is not below an allowed minimum. While the wheel stands
// still its index names the filter in the beam; -1 means unknown (a move
// failed, or something else moved the axis: a jog, a card program) until a
// reference run, and every move is refused until then. A halt (the card's
// stop command on the wheel's own move) leaves it known: once the card
// reports the axis standing, it reads where, at a filter or between two,
// and a move from there enters only filters on its side. A request while
// the wheel moves or halts, or while a card program drives its axis, is
// refused: busy state and index follow the move under way.
class FilterWheelMotor : public StepMotor
{
    Q_OBJECT

public:
    enum Direction { Right = 0, Left = 1 }; // Left: increasing index, negative steps

    FilterWheelMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description);

    // -1 once anything but this wheel moved the axis since the index was
    // set, and while the wheel stands between two filters.
    int currentFilter() const;
    // A negative index: the filter in the beam is unknown.
    void setCurrentFilter(int index);
    // The wheel stands at a filter, or between two known ones.
    bool isPlaceKnown() const;
    // The density of the filter in the beam, the lower of the two the wheel
    // stands between; -1 while unknown.
    double densityInBeam() const;
    // Stops the wheel with the card's stop command and, once the card
    // reports the axis standing, reads where: busy until then, the place
    // unknown. Fails, the place unknown, when the card did not tell.
    PendingMotion *halt();
    bool isBusy() const { return requestUnderWay || halting; }
    // A request of its own, or a move or card program on its axis, turns the wheel.
    bool isMoving() const;
    // Microsteps from the reference switch to filter 1, stored on the card
    // when the axis is initialised. Step and offset that would take a turn
    // of the wheel beyond the card's range are refused (see
    // HardwareDescription::filterWheelFits); the wheel does not move while
    // they do, as from a description that is not valid.
    int offset() const { return m_offset; }
    bool setOffset(int value);
    // Microsteps from one filter to the next; not positive is refused too.
    int step() const { return m_step; }
    bool setStep(int value);

    PendingMotion *moveToFilter(int index, int direction);
    PendingMotion *previousFilter(int sections);
    PendingMotion *nextFilter(int sections);

    void initializeParameters() override;
    void referenceStarted() override;
    // Filter 1, unless something else moved the axis since referenceStarted().
    void referenceCompleted() override;

public slots:
    PendingMotion *selectFilter(double target, double minFilter);
    PendingMotion *selectFilter(double target);
    PendingMotion *doReference();

signals:
    void busyStateChanged(bool isBusy);
    // What the wheel believes or does may have changed: its index, its busy
    // state, a command or program on its axis. Emitted from inside the
    // change: a receiver looks at the wheel once control has returned.
    void stateChanged();

private:
    // Where the wheel stands as it believes, and the axis's move count at
    // which that holds: at a filter, between two (where a halt left it, at
    // the card's position), or lost.
    struct Place
    {
        enum class Kind { Lost, AtFilter, Between };
        Kind kind = Kind::Lost;
        int filter = -1;   // AtFilter
        int position = 0;  // Between: microsteps on the card
        quint64 moves = 0;
    };

    Place place() const;
    void setPlace(const Place &value);
    Place placeAtPosition(int position, quint64 moves) const;
    qint64 stepsFromFilter0(const Place &at) const;
    bool geometryKnown() const;
    bool canTurn() const;
    PendingMotion *moveSections(qint64 steps, int indexChange);
    PendingMotion *startMove(qint64 steps, int targetIndex);
    bool refuseWhileMoving() const;
    bool refuseWhileUnknown() const;
    void setRequestUnderWay(bool value);
    void setHalting(bool value);
    void busyMayHaveChanged(bool wasBusy);

    int filterCount;
    int m_offset;
    int m_step;
    Place m_place{Place::Kind::AtFilter, 0, 0, 0};
    std::optional<quint64> referenceMoves; // the count when a reference run started
    bool requestUnderWay = false;          // a move by selectFilter, a reference run
    bool halting = false;
};
