/*
 * Turns the objective revolver one objective per card program entry and keeps the index in
 * QSettings, so a restart reads it back. A PositionBelief compares the controller's move count for
 * the axis with the count at which the index was last established, so any move not made through
 * this class turns the index unknown (-1). moveToObjective advances the index to the target at
 * once and builds a MotionGroup sequence; each step records the objective it reached undisturbed.
 * When the sequence ends, that objective or -1 is stored, busy is cleared and the index is
 * announced, and every change also reaches the atomic inBeam that other threads read.
 */
#include "objectiverevolver.h"

#include "controllerinterface.h"
#include "logcategories.h"
#include "motiongroup.h"

#include <QSettings>

#include <memory>

namespace {

const QString objectiveKey = QStringLiteral("DialogMotorControl/Mot4/m_act_filter_no");
constexpr int referenceSearchSpeed = 1800;
constexpr quint8 revolverCoordinatesAxis = 4;

int storedObjective()
{
    return QSettings().value(objectiveKey, 0).toInt();
}

} // namespace

ObjectiveRevolver::ObjectiveRevolver(ControllerInterface *controller, quint8 axis,
                                     const HardwareDescription &description)
    : StepMotor(controller, axis, description)
    , m_currentObjective(storedObjective())
    , objectiveCount(description.objectiveCount())
    , announcedObjective(m_currentObjective)
    , belief(controller, axis)
{
    // More would run the card's version and referencing entries and
    // overwrite the right offsets.
    if (objectiveCount > HardwareDescription::maximumObjectives) {
        qCWarning(lcHwMotors) << "the card's program serves" << HardwareDescription::maximumObjectives
                              << "objectives, not" << objectiveCount << "- the revolver stays where it is";
        // A count of zero makes moveToObjective refuse every move and keeps initializeParameters
        // from storing any offsets.
        objectiveCount = 0;
    }
    publishObjectiveInBeam();
}

void ObjectiveRevolver::initializeParameters()
{
    StepMotor::initializeParameters();
    controller->setAxisParameter(TMCL::ReferenceSearchSpeed, m_axis, referenceSearchSpeed);
    controller->storeCoordinate(1, revolverCoordinatesAxis, -180000);
    controller->storeCoordinate(10, revolverCoordinatesAxis, 280000);
    for (int i = 0; i < objectiveCount; ++i) {
        const ObjectiveInfo objective = hardwareDescription.objective(i);
        // Objective i's left offset goes to coordinate i+2 and its right one to i+6; for i = 1
        // that is coordinates 3 and 7.
        controller->storeCoordinate(quint8(i + 2), m_axis, objective.offsetLeft());
        controller->storeCoordinate(quint8(i + 6), m_axis, objective.offsetRight());
    }
    m_currentObjective = storedObjective();
    announceObjective();
}

int ObjectiveRevolver::currentObjective() const
{
    // While busy this is the target, because moveToObjective advanced the index before the move
    // started.
    return busy || belief.isKnown() ? m_currentObjective : -1;
}

void ObjectiveRevolver::setCurrentObjective(int index)
{
    storeObjective(index);
    belief.establish();
    announceObjective();
}

void ObjectiveRevolver::referenceStarted()
{
    belief.motionStarted();
    announceObjective();
}

// An objective found unknown is stored so, so that neither a replug nor a
// restart believes the one before.
void ObjectiveRevolver::referenceCompleted()
{
    // motionCompleted is also false when no referenceStarted came before it.
    if (!belief.motionCompleted()) {
        qCWarning(lcHwMotors) << "objective revolver moved during its reference run, the objective stays unknown";
        storeObjective(-1);
    }
    announceObjective();
}

void ObjectiveRevolver::recheckObjective()
{
    // During a move the sequence's end decides instead.
    if (!busy && !belief.isKnown())
        storeObjective(-1);
    announceObjective();
}

void ObjectiveRevolver::initStarted()
{
    referenceStarted();
    // Only the settings turn unknown; the index in memory stays, so initCompleted can keep it when
    // nothing moved.
    QSettings().setValue(objectiveKey, -1);
}

// A failed run that moved nothing leaves the objective as it was; one that
// may have moved the revolver leaves it unknown, also after a restart.
void ObjectiveRevolver::initCompleted(int reached)
{
    // Without a reached objective, or after a disturbed run, the index survives only if the belief
    // still holds; the last branch rewrites the kept index over the -1 that initStarted stored.
    if (reached >= 0 && belief.motionCompleted())
        storeObjective(reached);
    else if (!belief.isKnown())
        storeObjective(-1);
    else
        storeObjective(m_currentObjective);
    announceObjective();
}

PendingMotion *ObjectiveRevolver::moveToObjective(int target, bool upwards)
{
    if (objectiveCount <= 0) {
        qCWarning(lcHwMotors) << "no objectives described, not moving the revolver";
        return PendingMotion::failed();
    }
    if (busy || controller->isAxisBusy(ControllerInterface::programAxis)) {
        qCWarning(lcHwMotors) << "objective revolver or card program busy, request refused";
        return PendingMotion::failed();
    }
    if (currentObjective() < 0) {
        qCWarning(lcHwMotors) << "objective in the beam unknown, Init or synchronisation needed";
        return PendingMotion::failed();
    }
    if (m_currentObjective == 0 && !upwards) {
        qCDebug(lcHwMotors) << "at lowest available magnification, not doing anything";
        return PendingMotion::succeeded();
    }
    if (m_currentObjective >= objectiveCount - 1 && upwards) {
        qCDebug(lcHwMotors) << "at highest available magnification, not doing anything";
        return PendingMotion::succeeded();
    }
    // The step count comes from the distance and the direction only from upwards: with four
    // objectives, going from 1 to 3 upwards gives two steps, to 2 by entry 12 and to 3 by entry
    // 13.
    const int n = qAbs(m_currentObjective - target);
    qCDebug(lcHwMotors) << "move steps:" << n << upwards;

    // The objective the last successful step reached; a failed sequence
    // leaves the revolver there.
    const auto reached = std::make_shared<int>(m_currentObjective);
    QVector<MotionGroup::Step> steps;
    for (int i = 0; i < n; ++i) {
        m_currentObjective = m_currentObjective % objectiveCount;
        int entry;
        if (upwards) {
            m_currentObjective = (m_currentObjective + 1) % objectiveCount;
            entry = m_currentObjective + 10;
            qCDebug(lcHwMotors) << "moving left, current filter is now" << m_currentObjective;
        } else {
            // Adding objectiveCount keeps the remainder non-negative; going down from 1 gives 0
            // and entry 6.
            m_currentObjective = (m_currentObjective + objectiveCount - 1) % objectiveCount;
            entry = m_currentObjective + 6;
            qCDebug(lcHwMotors) << "moving right, current filter is now" << m_currentObjective;
        }
        // Copied because m_currentObjective keeps changing as the loop builds the later steps.
        const int objective = m_currentObjective;
        steps.append([this, entry, objective, reached] {
            // Runs only when the sequence starts this step, so motionStarted counts from right
            // after this step's command.
            PendingMotion *motion = controller->executeTMCLProgram(entry);
            belief.motionStarted();
            connect(motion, &PendingMotion::completed, this, [this, reached, objective](bool success) {
                if (success && belief.motionCompleted())
                    *reached = objective;
            });
            return motion;
        });
    }
    // Until the move ends, a restart cannot tell where the revolver stands.
    QSettings().setValue(objectiveKey, -1);
    MotionGroup *sequence = MotionGroup::sequence(steps);
    // Set after the loop; from here on currentObjective reports the target.
    setBusy(true);
    // Where a step that was sent failed, or something else moved the axis,
    // the revolver may stand anywhere.
    connect(sequence, &PendingMotion::completed, this, [this, reached](bool success) {
        if (!success)
            qCWarning(lcHwMotors) << "objective revolver movement failed";
        // If the second of three steps fails after moving the axis, the belief is lost and -1 is
        // stored; had it moved nothing, the first step's objective is stored.
        const int objective = belief.isKnown() ? *reached : -1;
        qCDebug(lcUiOptions) << "storing objective:" << objective;
        storeObjective(objective);
        // setBusy(false) comes first, because announceObjective tells nothing while busy.
        setBusy(false);
        announceObjective();
    });
    return sequence;
}

void ObjectiveRevolver::storeObjective(int index)
{
    m_currentObjective = index;
    QSettings().setValue(objectiveKey, index);
}

// A move changes the index when it is built; the change is told once the
// move has ended and the index holds.
void ObjectiveRevolver::announceObjective()
{
    publishObjectiveInBeam();
    const int index = currentObjective();
    // A move from 1 to 3 is told once, as 3, after it ends; a move that ends at the index last
    // told tells nothing.
    if (busy || index == announcedObjective)
        return;
    announcedObjective = index;
    emit currentObjectiveChanged(index);
}

void ObjectiveRevolver::setBusy(bool value)
{
    if (busy == value)
        return;
    busy = value;
    // Published before the signal so that listeners read the new value.
    publishObjectiveInBeam();
    emit busyStateChanged(value);
}

// Holds -1 while busy, although currentObjective then returns the target.
void ObjectiveRevolver::publishObjectiveInBeam()
{
    *inBeam = busy ? -1 : currentObjective();
}
