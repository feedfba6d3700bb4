#pragma once

#include "positionbelief.h"
#include "stepmotor.h"

#include <atomic>
#include <memory>

class PendingMotion;

// The objective revolver (axis 4), turned one objective at a time by the
// card's program entries. The objective in use survives restarts in the
// settings, which every way of setting it writes; from the start of a move
// until it ends they hold it unknown (-1). A request while the
// revolver turns or another card program runs is refused: busy state and
// index follow the move under way. The objective is known only while
// nothing but the revolver's own completed moves and reference runs moved
// the axis; unknown (-1), it moves nothing until an Init or a
// synchronisation. The card's program serves four objectives; a
// description with more moves nothing.
class ObjectiveRevolver : public StepMotor
{
    Q_OBJECT

public:
    ObjectiveRevolver(ControllerInterface *controller, quint8 axis, const HardwareDescription &description);

    // As many single steps as target lies away, in the direction asked; at
    // the end of the range in that direction nothing moves and it succeeds.
    PendingMotion *moveToObjective(int target, bool upwards);
    // The target while the revolver turns; -1 while unknown.
    int currentObjective() const;
    // Sets and stores the index without moving (the service dialog's
    // synchronisation).
    void setCurrentObjective(int index);
    bool isBusy() const { return busy; }
    // The objective standing in the beam, -1 while the revolver turns or the
    // objective is unknown; readable from any thread (the camera stamps its
    // frames with it).
    std::shared_ptr<const std::atomic<int>> objectiveInBeam() const { return inBeam; }

    void initializeParameters() override;
    void referenceStarted() override;
    // The card's reference run of all axes keeps the objective, unless
    // something else moved the axis since referenceStarted().
    void referenceCompleted() override;
    // Tells the objective again after something outside this class may
    // have moved the revolver (a jog): unknown when it did.
    void recheckObjective();
    // The service dialog's Init run was started: stored as unknown until it
    // ends.
    void initStarted();
    // The service dialog's Init run ended at objective reached (-1: it
    // failed); stored, known unless something else moved the axis since
    // initStarted().
    void initCompleted(int reached);

signals:
    void busyStateChanged(bool isBusy);
    // The objective in the beam changed: set, reread, unknown, or a move
    // ended elsewhere than where it started.
    void currentObjectiveChanged(int index);

private:
    void setBusy(bool value);
    void storeObjective(int index);
    void announceObjective();
    void publishObjectiveInBeam();

    int m_currentObjective;
    int objectiveCount;
    bool busy = false;
    int announcedObjective; // the index last told
    PositionBelief belief;
    std::shared_ptr<std::atomic<int>> inBeam = std::make_shared<std::atomic<int>>(-1);
};
