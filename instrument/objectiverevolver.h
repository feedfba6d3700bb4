#pragma once

#include "stepmotor.h"

class PendingMotion;

// The objective revolver (axis 4), turned one objective at a time by the
// card's program entries. The objective in use survives restarts in the
// settings. A request while the revolver turns or another card program runs
// is refused: busy state and index follow the move under way. The card's
// program serves four objectives; a description with more moves nothing.
class ObjectiveRevolver : public StepMotor
{
    Q_OBJECT

public:
    ObjectiveRevolver(ControllerInterface *controller, quint8 axis, const HardwareDescription &description);

    // As many single steps as target lies away, in the direction asked; at
    // the end of the range in that direction nothing moves and it succeeds.
    PendingMotion *moveToObjective(int target, bool upwards);
    int currentObjective() const { return m_currentObjective; }
    // Sets the index without moving (the service dialog's Init and
    // synchronisation).
    void setCurrentObjective(int index);
    bool isBusy() const { return busy; }

    void initializeParameters() override;

signals:
    void busyStateChanged(bool isBusy);
    // The index of the objective in the beam changed: set, reread, or a
    // move ended elsewhere than where it started.
    void currentObjectiveChanged(int index);

private:
    void setBusy(bool value);
    void announceObjective();

    int m_currentObjective;
    int objectiveCount;
    bool busy = false;
    int announcedObjective; // the index last told
};
