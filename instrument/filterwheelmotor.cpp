/*
 * Drives the filter wheel on one stepper axis and keeps track of which filter, or which gap
 * between two filters, is in the beam. Each place is stamped with the controller's move count for
 * the axis, so any later command that may move it makes place() report Lost. Only a completed
 * reference run, a halt that reads the standing position, or a new move sets the place again.
 * Moves are relative microsteps, and their target is recorded at once. Requests and halts set busy
 * flags whose changes are signalled.
 */
#include "filterwheelmotor.h"

#include "axisstandstill.h"
#include "controllerinterface.h"
#include "logcategories.h"
#include "pendingmotion.h"
#include "wheelpath.h"

#include <algorithm>

namespace {

// Card coordinate slot that initializeParameters fills with the wheel offset for this axis.
constexpr int offsetCoordinate = 15;
constexpr int referenceSearchSpeed = 1800;
// Filter index taken as in the beam once an undisturbed reference run has completed.
constexpr int filterAfterReference = 1;

} // namespace

FilterWheelMotor::FilterWheelMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description)
    : StepMotor(controller, axis, description)
    , filterCount(description.filterCount())
    , m_offset(description.filterWheelOffset())
    , m_step(description.filterWheelStep())
{
    // A running program may drive this axis, so changes of the program pseudo-axis are relayed
    // too.
    connect(controller, &ControllerInterface::axisStateChanged, this, [this](int axis) {
        if (axis == m_axis || axis == ControllerInterface::programAxis)
            emit stateChanged();
    });
}

bool FilterWheelMotor::setStep(int value)
{
    // A rejected step leaves the previous one in force and is only logged.
    if (!HardwareDescription::filterWheelFits(value, m_offset, filterCount)) {
        qCWarning(lcHwMotors) << "filter wheel step" << value << "out of range, keeping" << m_step;
        return false;
    }
    m_step = value;
    return true;
}

bool FilterWheelMotor::setOffset(int value)
{
    // With no step yet the pair cannot be checked, so any offset is taken; geometryKnown() still
    // reports false then.
    if (m_step > 0 && !HardwareDescription::filterWheelFits(m_step, value, filterCount)) {
        qCWarning(lcHwMotors) << "filter wheel offset" << value << "out of range, keeping" << m_offset;
        return false;
    }
    m_offset = value;
    return true;
}

bool FilterWheelMotor::geometryKnown() const
{
    return filterCount > 0 && m_step > 0;
}

bool FilterWheelMotor::canTurn() const
{
    if (!geometryKnown())
        return false;
    // The constructor takes the description's values unchecked, so the pair is checked again
    // before every turn.
    if (HardwareDescription::filterWheelFits(m_step, m_offset, filterCount))
        return true;
    qCWarning(lcHwMotors) << "filter wheel step" << m_step << "and offset" << m_offset << "for" << filterCount
                          << "filters leave the card's range, not moving";
    return false;
}

bool FilterWheelMotor::isMoving() const
{
    return isBusy() || controller->isAxisBusy(m_axis);
}

bool FilterWheelMotor::refuseWhileMoving() const
{
    if (!isMoving())
        return false;
    qCWarning(lcHwMotors) << "filter wheel is moving, request refused";
    return true;
}

void FilterWheelMotor::initializeParameters()
{
    StepMotor::initializeParameters();
    controller->storeCoordinate(offsetCoordinate, m_axis, m_offset);
    controller->setAxisParameter(TMCL::ReferenceSearchSpeed, m_axis, referenceSearchSpeed);
}

// Lost once the axis's move count left the one the place holds at; a
// place between filters also without the wheel's geometry.
FilterWheelMotor::Place FilterWheelMotor::place() const
{
    if (m_place.moves != controller->axisMoves(m_axis)
        || (m_place.kind == Place::Kind::Between && !geometryKnown()))
        return Place{Place::Kind::Lost, -1, 0, m_place.moves};
    return m_place;
}

void FilterWheelMotor::setPlace(const Place &value)
{
    m_place = value;
    emit stateChanged();
}

// At a filter when the position is one's, else between two.
FilterWheelMotor::Place FilterWheelMotor::placeAtPosition(int position, quint64 moves) const
{
    // With offset 1000, step 500 and six filters: position 1000 gives filter 1; position 0 gives 2
    // sections and filter 3; position 1500 gives -1, folded to 5, and filter 0; position 750
    // leaves a remainder and is between.
    const qint64 fromFilter1 = qint64(m_offset) - position;
    if (fromFilter1 % m_step != 0)
        return Place{Place::Kind::Between, -1, position, moves};
    // The double modulo folds the negative remainders that C++ division leaves for positions above
    // the offset.
    const qint64 sections = (fromFilter1 / m_step % filterCount + filterCount) % filterCount;
    return Place{Place::Kind::AtFilter, int((1 + sections) % filterCount), 0, moves};
}

// Microsteps from filter 0 towards increasing index, within one turn.
qint64 FilterWheelMotor::stepsFromFilter0(const Place &at) const
{
    // A gap uses the same formula a filter's position would give, so with offset 1000 and step
    // 500, position 750 lies 750 steps from filter 0, halfway from filter 1 to filter 2.
    const qint64 turn = qint64(filterCount) * m_step;
    const qint64 steps = at.kind == Place::Kind::AtFilter ? qint64(at.filter) * m_step
                                                          : qint64(m_offset) + m_step - at.position;
    return (steps % turn + turn) % turn;
}

int FilterWheelMotor::currentFilter() const
{
    const Place here = place();
    return here.kind == Place::Kind::AtFilter ? here.filter : -1;
}

void FilterWheelMotor::setCurrentFilter(int index)
{
    const quint64 moves = controller->axisMoves(m_axis);
    // The place holds only until the next command that may move the axis changes the move count.
    setPlace(index < 0 ? Place{Place::Kind::Lost, -1, 0, moves} : Place{Place::Kind::AtFilter, index, 0, moves});
}

bool FilterWheelMotor::isPlaceKnown() const
{
    return place().kind != Place::Kind::Lost;
}

double FilterWheelMotor::densityInBeam() const
{
    const Place here = place();
    switch (here.kind) {
    case Place::Kind::Lost:
        break;
    case Place::Kind::AtFilter:
        return hardwareDescription.densityForFilter(here.filter);
    case Place::Kind::Between: {
        // Between two filters the smaller of their two densities counts; 750 steps with step 500
        // compares filters 1 and 2.
        const int below = int(stepsFromFilter0(here) / m_step);
        return std::min(hardwareDescription.densityForFilter(below),
                        hardwareDescription.densityForFilter((below + 1) % filterCount));
    }
    }
    return -1.0;
}

PendingMotion *FilterWheelMotor::halt()
{
    // Comparing move counts around stopMotor tells whether the stop was sent at all; if not, the
    // place stays as it was.
    const quint64 before = controller->axisMoves(m_axis);
    controller->stopMotor(m_axis);
    const quint64 moves = controller->axisMoves(m_axis);
    // Without the geometry a standing position could not be turned into a place, so no standstill
    // is awaited.
    if (moves == before || !controller->isConnected() || !geometryKnown())
        return PendingMotion::failed();
    auto *standing = new AxisStandstill(controller, m_axis, ControllerInterface::motionTimeout());
    setHalting(true);
    // Connected first: a caller hears of the end with the place set.
    connect(standing, &PendingMotion::completed, this, [this, standing, moves](bool success) {
        // Any command between the stop and the standstill makes the position read stale, so the
        // place is then lost.
        if (success && controller->axisMoves(m_axis) == moves)
            m_place = placeAtPosition(*standing->position(), moves);
        else
            m_place = Place{Place::Kind::Lost, -1, 0, moves};
        setHalting(false);
        qCInfo(lcHwMotors) << "filter wheel halted at position" << standing->position().value_or(0) << "filter"
                           << currentFilter() << "density in the beam" << densityInBeam();
    });
    return standing;
}

bool FilterWheelMotor::refuseWhileUnknown() const
{
    // Refuses a place between two filters as well as a lost one.
    if (currentFilter() >= 0)
        return false;
    qCWarning(lcHwMotors) << "filter in the beam unknown, reference run needed";
    return true;
}

void FilterWheelMotor::referenceStarted()
{
    referenceMoves = controller->axisMoves(m_axis);
}

void FilterWheelMotor::referenceCompleted()
{
    // A move count that changed since the program started means something else commanded the axis
    // meanwhile.
    const bool undisturbed = referenceMoves && *referenceMoves == controller->axisMoves(m_axis);
    referenceMoves.reset();
    if (!undisturbed) {
        qCWarning(lcHwMotors) << "filter wheel moved during its reference run, the filter in the beam stays unknown";
        return;
    }
    setCurrentFilter(filterAfterReference);
}

PendingMotion *FilterWheelMotor::selectFilter(double target)
{
    return selectFilter(target, 100.0);
}

// From a filter or from between two, by one rule: the planned way enters
// no filter below minFilter.
PendingMotion *FilterWheelMotor::selectFilter(double target, double minFilter)
{
    const int targetIndex = hardwareDescription.filterIndexForDensity(target);
    qCInfo(lcHwMotors) << "select filter density:" << target << "with min density" << minFilter;
    qCInfo(lcHwMotors) << "filter indices: current" << currentFilter() << "target" << targetIndex;
    // Even a request for the target under way: the filter is not there yet.
    if (refuseWhileMoving())
        return PendingMotion::failed();
    if (targetIndex < 0) {
        qCWarning(lcHwMotors) << "no filter of density" << target << "on the wheel";
        return PendingMotion::failed();
    }
    const Place here = place();
    // Only a lost place is refused here; a place between two filters is planned from like a
    // filter.
    if (here.kind == Place::Kind::Lost && refuseWhileUnknown())
        return PendingMotion::failed();
    if (here.kind == Place::Kind::AtFilter && here.filter == targetIndex)
        return PendingMotion::succeeded();
    if (!canTurn())
        return PendingMotion::failed();
    const WheelPath path =
        planWheelPath(hardwareDescription.m_filterDensities, m_step, stepsFromFilter0(here), targetIndex, minFilter);
    // A path passing a filter below minFilter is refused before anything moves.
    if (path.weakest < minFilter) {
        qCWarning(lcHwMotors) << "no movement possible because min density of path:" << path.weakest
                              << "is smaller then allowed minimal filter density:" << minFilter;
        return PendingMotion::failed();
    }
    qCDebug(lcHwMotors) << "moving to filter index" << targetIndex << "by" << path.steps << "microsteps";
    PendingMotion *motion = startMove(path.steps, targetIndex);
    setRequestUnderWay(true);
    connect(motion, &PendingMotion::completed, this, [this] { setRequestUnderWay(false); });
    return motion;
}

PendingMotion *FilterWheelMotor::moveToFilter(int index, int direction)
{
    if (index < 0 || index >= filterCount) {
        qCWarning(lcHwMotors) << "invalid selectFilter() call: target position out of adressable range [ 0 .."
                              << filterCount - 1 << "]";
        return PendingMotion::failed();
    }
    if (refuseWhileUnknown())
        return PendingMotion::failed();
    const int current = currentFilter();
    if (index == current) {
        qCDebug(lcHwMotors) << "ignoring request to move to already active filter index" << index;
        return PendingMotion::succeeded();
    }
    qCDebug(lcHwMotors) << "moving to filter index" << index;
    if (direction == Right) {
        // Right runs towards lower indices: with six filters, going from 1 to 4 takes 1 - 4 + 6 =
        // 3 sections. nextFilter turns these into positive steps and index (1 - 3) mod 6 = 4.
        const int sections = index < current ? current - index : current - index + filterCount;
        return nextFilter(sections);
    }
    if (direction == Left) {
        // Left runs towards higher indices: with six filters, going from 4 to 1 takes 6 - 4 + 1 =
        // 3 sections.
        const int sections = index > current ? index - current : filterCount - current + index;
        return previousFilter(sections);
    }
    return PendingMotion::failed();
}

PendingMotion *FilterWheelMotor::previousFilter(int sections)
{
    if (!canTurn())
        return PendingMotion::failed();
    // Whole turns reduce to the remainder, so sections equal to filterCount move nothing.
    const int n = sections % filterCount;
    const qint64 steps = qint64(n) * m_step;
    qCDebug(lcHwMotors) << "previous filter: moving" << steps << "microsteps for" << n << "sections";
    // Negative steps raise the filter index, as placeAtPosition counts indices against the
    // position.
    return moveSections(-steps, n);
}

PendingMotion *FilterWheelMotor::nextFilter(int sections)
{
    if (!canTurn())
        return PendingMotion::failed();
    const int n = sections % filterCount;
    const qint64 steps = qint64(n) * m_step;
    qCDebug(lcHwMotors) << "next filter: moving" << steps << "microsteps for" << n << "sections";
    return moveSections(steps, -n);
}

PendingMotion *FilterWheelMotor::moveSections(qint64 steps, int indexChange)
{
    // Checked again here because nextFilter and previousFilter can be called directly.
    if (refuseWhileMoving() || refuseWhileUnknown())
        return PendingMotion::failed();
    const int from = currentFilter();
    // Folds the target into 0 to filterCount - 1 for either sign of the change.
    return startMove(steps, ((from + indexChange) % filterCount + filterCount) % filterCount);
}

PendingMotion *FilterWheelMotor::startMove(qint64 steps, int targetIndex)
{
    // Less than a turn, which canTurn() keeps within the card's range.
    PendingMotion *motion = controller->moveRelative(int(steps), m_axis);
    // Recorded after moveRelative so the place carries the move count that command produced;
    // recorded before it, place() would already report Lost.
    setCurrentFilter(targetIndex);
    // Where a failed or timed-out move stopped is unknown, unless a halt read it.
    const quint64 moves = m_place.moves;
    connect(motion, &PendingMotion::completed, this, [this, moves](bool success) {
        // Applies only when nothing has set the place since, such as a halt that read the standing
        // position under a newer move count.
        if (!success && m_place.moves == moves) {
            m_place.kind = Place::Kind::Lost;
            emit stateChanged();
        }
    });
    return motion;
}

PendingMotion *FilterWheelMotor::doReference()
{
    if (refuseWhileMoving())
        return PendingMotion::failed();
    PendingMotion *motion = controller->executeTMCLProgram(m_axis);
    // Called after the program is started so the recorded count already includes the program's own
    // move.
    referenceStarted();
    setRequestUnderWay(true);
    connect(motion, &PendingMotion::completed, this, [this](bool success) {
        if (success)
            referenceCompleted();
        setRequestUnderWay(false);
    });
    return motion;
}

void FilterWheelMotor::setRequestUnderWay(bool value)
{
    // Captured before the flag changes, so busyStateChanged is emitted only on a real transition
    // while stateChanged is emitted every time.
    const bool wasBusy = isBusy();
    requestUnderWay = value;
    busyMayHaveChanged(wasBusy);
}

void FilterWheelMotor::setHalting(bool value)
{
    const bool wasBusy = isBusy();
    halting = value;
    busyMayHaveChanged(wasBusy);
}

void FilterWheelMotor::busyMayHaveChanged(bool wasBusy)
{
    if (isBusy() != wasBusy)
        emit busyStateChanged(isBusy());
    emit stateChanged();
}
