#pragma once

#include "stepmotor.h"

class PendingMotion;

// The wheel of neutral-density filters in the laser beam (axis 3). Reaches a
// filter of at least the requested density along the path whose weakest
// crossed filter is not below an allowed minimum. Index -1: the filter in
// the beam is unknown (a move failed) until a reference run.
class FilterWheelMotor : public StepMotor
{
    Q_OBJECT

public:
    enum Direction { Right = 0, Left = 1 }; // Left: increasing index, negative steps

    FilterWheelMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description);

    int currentFilter() const { return m_currentFilter; }
    void setCurrentFilter(int index) { m_currentFilter = index; }
    bool isBusy() const { return busy; }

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
    void setBusy(bool value);

    int filterCount;
    int offset;
    int step;
    int m_currentFilter = 0;
    bool busy = false;
};
