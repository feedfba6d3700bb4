#include "filterwheelmotor.h"

#include "controllerinterface.h"
#include "logcategories.h"
#include "pendingmotion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int offsetCoordinate = 15;
constexpr int referenceSearchSpeed = 1800;
constexpr int filterAfterReference = 1;

} // namespace

FilterWheelMotor::FilterWheelMotor(ControllerInterface *controller, quint8 axis, const HardwareDescription &description)
    : StepMotor(controller, axis, description)
    , filterCount(description.filterCount())
    , m_offset(description.filterWheelOffset())
    , m_step(description.filterWheelStep())
{
    connect(controller, &ControllerInterface::axisStateChanged, this, [this](int axis) {
        if (axis == m_axis || axis == ControllerInterface::programAxis)
            emit stateChanged();
    });
}

bool FilterWheelMotor::setStep(int value)
{
    if (!HardwareDescription::filterWheelFits(value, m_offset, filterCount)) {
        qCWarning(lcHwMotors) << "filter wheel step" << value << "out of range, keeping" << m_step;
        return false;
    }
    m_step = value;
    return true;
}

bool FilterWheelMotor::setOffset(int value)
{
    if (m_step > 0 && !HardwareDescription::filterWheelFits(m_step, value, filterCount)) {
        qCWarning(lcHwMotors) << "filter wheel offset" << value << "out of range, keeping" << m_offset;
        return false;
    }
    m_offset = value;
    return true;
}

bool FilterWheelMotor::canTurn() const
{
    if (filterCount <= 0 || m_step <= 0)
        return false;
    if (HardwareDescription::filterWheelFits(m_step, m_offset, filterCount))
        return true;
    qCWarning(lcHwMotors) << "filter wheel step" << m_step << "and offset" << m_offset << "for" << filterCount
                          << "filters leave the card's range, not moving";
    return false;
}

bool FilterWheelMotor::isMoving() const
{
    return busy || controller->isAxisBusy(m_axis);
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

int FilterWheelMotor::currentFilter() const
{
    return controller->axisMoves(m_axis) == indexMoves && !stoppedAt ? m_currentFilter : -1;
}

void FilterWheelMotor::setCurrentFilter(int index)
{
    m_currentFilter = index;
    stoppedAt.reset();
    indexMoves = controller->axisMoves(m_axis);
    emit stateChanged();
}

bool FilterWheelMotor::isPlaceKnown() const
{
    return currentFilter() >= 0 || placeBetween();
}

// Where a halt left the wheel between two filters, in sections: filter i
// at i, within [0, filterCount).
std::optional<double> FilterWheelMotor::placeBetween() const
{
    if (!stoppedAt || controller->axisMoves(m_axis) != indexMoves || filterCount <= 0 || m_step <= 0)
        return std::nullopt;
    const double place = std::fmod(double(qint64(m_offset) - *stoppedAt) / m_step + 1.0, filterCount);
    return place < 0 ? place + filterCount : place;
}

double FilterWheelMotor::densityInBeam() const
{
    const int index = currentFilter();
    if (index >= 0)
        return hardwareDescription.densityForFilter(index);
    const std::optional<double> place = placeBetween();
    if (!place)
        return -1.0;
    const int below = int(std::floor(*place)) % filterCount;
    return std::min(hardwareDescription.densityForFilter(below),
                    hardwareDescription.densityForFilter((below + 1) % filterCount));
}

bool FilterWheelMotor::halt()
{
    controller->stopMotor(m_axis);
    const int position = controller->actualPosition(m_axis);
    if (!controller->isConnected() || filterCount <= 0 || m_step <= 0)
        return false;
    const qint64 fromFilter1 = qint64(m_offset) - position;
    if (fromFilter1 % m_step == 0) {
        const qint64 sections = (fromFilter1 / m_step % filterCount + filterCount) % filterCount;
        setCurrentFilter(int((1 + sections) % filterCount));
    } else {
        m_currentFilter = -1;
        stoppedAt = position;
        indexMoves = controller->axisMoves(m_axis);
        emit stateChanged();
    }
    qCInfo(lcHwMotors) << "filter wheel halted at position" << position << "filter" << currentFilter()
                       << "density in the beam" << densityInBeam();
    return true;
}

bool FilterWheelMotor::refuseWhileUnknown() const
{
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
    const bool undisturbed = referenceMoves && *referenceMoves == controller->axisMoves(m_axis);
    referenceMoves.reset();
    if (!undisturbed) {
        qCWarning(lcHwMotors) << "filter wheel moved during its reference run, the filter in the beam stays unknown";
        return;
    }
    setCurrentFilter(filterAfterReference);
}

double FilterWheelMotor::choosePath(int from, int to, double minFilter, bool preferShorter, int &direction) const
{
    qCDebug(lcHwMotors) << "called" << from << to << minFilter << preferShorter;
    if (from == to)
        return -1.0;
    if (from < 0 || from >= filterCount || to < 0 || to >= filterCount) {
        qCWarning(lcHwMotors) << "invalid start and end parameters";
        return -1.0;
    }
    QVector<double> left;
    for (int i = (from + 1) % filterCount; ; i = (i + 1) % filterCount) {
        left.append(hardwareDescription.densityForFilter(i));
        if (i == to)
            break;
    }
    QVector<double> right;
    for (int i = (from + filterCount - 1) % filterCount; ; i = (i + filterCount - 1) % filterCount) {
        right.append(hardwareDescription.densityForFilter(i));
        if (i == to)
            break;
    }
    const double minLeft = *std::min_element(left.cbegin(), left.cend());
    const double minRight = *std::min_element(right.cbegin(), right.cend());
    qCDebug(lcHwMotors) << "crossed filters left:" << left;
    qCDebug(lcHwMotors) << "crossed filters right:" << right;
    double result;
    if (minRight > minLeft) {
        direction = Right;
        result = minRight;
    } else {
        direction = Left;
        result = minLeft;
    }
    qCDebug(lcHwMotors) << "min density left:" << minLeft << "min density right:" << minRight;
    // The shorter path only when both keep the caller's minimum: a minimum
    // relaxed to the density at the start would let the beam through a
    // weaker filter than allowed.
    if (preferShorter && minLeft >= minFilter && minRight >= minFilter) {
        qCDebug(lcHwMotors) << "both paths ok, selecting shorter";
        if (right.size() >= left.size()) {
            direction = Left;
            result = minLeft;
        } else {
            direction = Right;
            result = minRight;
        }
    }
    qCDebug(lcHwMotors) << "selected direction is:" << (direction == Left ? "Left" : "Right");
    return result;
}

PendingMotion *FilterWheelMotor::selectFilter(double target)
{
    return selectFilter(target, 100.0);
}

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
    PendingMotion *motion = nullptr;
    if (placeBetween()) {
        motion = selectFilterFromBetween(targetIndex, minFilter);
    } else {
        if (refuseWhileUnknown())
            return PendingMotion::failed();
        if (targetIndex == currentFilter())
            return PendingMotion::succeeded();
        int direction = -1;
        const double pathMinimum = choosePath(currentFilter(), targetIndex, minFilter, true, direction);
        if (minFilter > pathMinimum) {
            qCWarning(lcHwMotors) << "no movement possible because min density of path:" << pathMinimum
                                  << "is smaller then allowed minimal filter density:" << minFilter;
            return PendingMotion::failed();
        }
        motion = moveToFilter(targetIndex, direction);
    }
    if (!motion)
        return PendingMotion::failed();
    setBusy(true);
    connect(motion, &PendingMotion::completed, this, [this] { setBusy(false); });
    return motion;
}

// The densities entered from filter first on, stepping by stepDirection,
// up to and with filter to: the weakest of them.
double FilterWheelMotor::weakestOnWay(int first, int to, int stepDirection) const
{
    double weakest = hardwareDescription.densityForFilter(first);
    for (int i = first; i != to; ) {
        i = ((i + stepDirection) % filterCount + filterCount) % filterCount;
        weakest = std::min(weakest, hardwareDescription.densityForFilter(i));
    }
    return weakest;
}

// From between two filters each way enters the neighbour on its side
// first; the one left behind was in the beam already. As choosePath: the
// way keeping the higher minimum, the shorter when both keep the caller's.
PendingMotion *FilterWheelMotor::selectFilterFromBetween(int targetIndex, double minFilter)
{
    if (!canTurn())
        return nullptr;
    const double place = *placeBetween();
    const int below = int(std::floor(place)) % filterCount;
    const int above = (below + 1) % filterCount;
    const double weakestLeft = weakestOnWay(above, targetIndex, 1);
    const double weakestRight = weakestOnWay(below, targetIndex, -1);
    const qint64 revolution = qint64(filterCount) * m_step;
    const qint64 targetPosition = qint64(m_offset) - qint64(targetIndex - 1) * m_step;
    const qint64 leftSteps = ((*stoppedAt - targetPosition) % revolution + revolution) % revolution;
    const qint64 rightSteps = ((targetPosition - *stoppedAt) % revolution + revolution) % revolution;
    bool left = weakestLeft >= weakestRight;
    if (weakestLeft >= minFilter && weakestRight >= minFilter)
        left = rightSteps >= leftSteps;
    const double weakest = left ? weakestLeft : weakestRight;
    if (minFilter > weakest) {
        qCWarning(lcHwMotors) << "no movement possible from between filters" << below << "and" << above
                              << "because min density of path:" << weakest
                              << "is smaller then allowed minimal filter density:" << minFilter;
        return nullptr;
    }
    qCDebug(lcHwMotors) << "moving from between filters" << below << "and" << above << "to" << targetIndex
                        << (left ? "Left" : "Right");
    return startMove(left ? -leftSteps : rightSteps, targetIndex);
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
        const int sections = index < current ? current - index : current - index + filterCount;
        return nextFilter(sections);
    }
    if (direction == Left) {
        const int sections = index > current ? index - current : filterCount - current + index;
        return previousFilter(sections);
    }
    return PendingMotion::failed();
}

PendingMotion *FilterWheelMotor::previousFilter(int sections)
{
    if (!canTurn())
        return PendingMotion::failed();
    const int n = sections % filterCount;
    const qint64 steps = qint64(n) * m_step;
    qCDebug(lcHwMotors) << "previous filter: moving" << steps << "microsteps for" << n << "sections";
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
    if (refuseWhileMoving() || refuseWhileUnknown())
        return PendingMotion::failed();
    const int from = currentFilter();
    return startMove(steps, ((from + indexChange) % filterCount + filterCount) % filterCount);
}

PendingMotion *FilterWheelMotor::startMove(qint64 steps, int targetIndex)
{
    // Less than a turn, which canTurn() keeps within the card's range.
    PendingMotion *motion = controller->moveRelative(int(steps), m_axis);
    setCurrentFilter(targetIndex);
    // Where a failed or timed-out move stopped is unknown, unless a halt read it.
    const quint64 moves = indexMoves;
    connect(motion, &PendingMotion::completed, this, [this, moves](bool success) {
        if (!success && indexMoves == moves) {
            m_currentFilter = -1;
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
    referenceStarted();
    setBusy(true);
    connect(motion, &PendingMotion::completed, this, [this](bool success) {
        if (success)
            referenceCompleted();
        setBusy(false);
    });
    return motion;
}

void FilterWheelMotor::setBusy(bool value)
{
    if (busy == value)
        return;
    busy = value;
    emit busyStateChanged(value);
    emit stateChanged();
}
