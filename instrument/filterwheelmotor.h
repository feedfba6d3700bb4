#pragma once

#include "stepmotor.h"

class PendingMotion;

// The wheel of neutral-density filters in the laser beam (axis 3). Reaches a
// filter of at least the requested density along the path whose weakest
// crossed filter is not below an allowed minimum. While the wheel stands
// still its index names the filter in the beam; -1 means unknown (a move
// failed) until a reference run, and every move is refused until then.
// A request while the wheel moves is refused: busy state and index follow
// the move under way.
class FilterWheelMotor : public StepMotor
{
    Q_OBJECT

public:
    enum Direction { Right = 0, Left = 1 }; // Left: increasing index, negative steps

    FilterWheelMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description);

    int currentFilter() const { return m_currentFilter; }
    void setCurrentFilter(int index) { m_currentFilter = index; }
    bool isBusy() const { return busy; }
    // Microsteps from the reference switch to filter 1, stored on the card
    // when the axis is initialised.
    int offset() const { return m_offset; }
    void setOffset(int value) { m_offset = value; }
    // Microsteps from one filter to the next; a step the wheel cannot use
    // (not positive, or a turn beyond the card's range) is refused.
    int step() const { return m_step; }
    bool setStep(int value);

    PendingMotion *moveToFilter(int index, int direction);
    PendingMotion *previousFilter(int sections);
    PendingMotion *nextFilter(int sections);
    // The weakest density crossed on the chosen path, -1 for no path.
    double choosePath(int from, int to, double minFilter, bool preferShorter, int &direction) const;

    void initializeParameters() override;
    void referenceCompleted() override;

public slots:
    PendingMotion *selectFilter(double target, double minFilter);
    PendingMotion *selectFilter(double target);
    PendingMotion *doReference();

signals:
    void busyStateChanged(bool isBusy);

private:
    PendingMotion *moveSections(int steps, int indexChange);
    bool refuseWhileMoving() const;
    void setBusy(bool value);

    int filterCount;
    int m_offset;
    int m_step;
    int m_currentFilter = 0;
    bool busy = false;
};
