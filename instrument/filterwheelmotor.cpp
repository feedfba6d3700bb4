#include "filterwheelmotor.h"

#include "controllerinterface.h"
#include "logcategories.h"
#include "pendingmotion.h"

#include <algorithm>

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
}

bool FilterWheelMotor::setStep(int value)
{
    if (!HardwareDescription::filterWheelStepFits(value, filterCount)) {
        qCWarning(lcHwMotors) << "filter wheel step" << value << "out of range, keeping" << m_step;
        return false;
    }
    m_step = value;
    return true;
}

bool FilterWheelMotor::refuseWhileMoving() const
{
    if (!busy && !controller->isAxisBusy(m_axis))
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

void FilterWheelMotor::referenceCompleted()
{
    m_currentFilter = filterAfterReference;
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
    qCInfo(lcHwMotors) << "filter indices: current" << m_currentFilter << "target" << targetIndex;
    // Even a request for the target under way: the filter is not there yet.
    if (refuseWhileMoving())
        return PendingMotion::failed();
    if (targetIndex < 0) {
        qCWarning(lcHwMotors) << "no filter of density" << target << "on the wheel";
        return PendingMotion::failed();
    }
    if (m_currentFilter < 0) {
        qCWarning(lcHwMotors) << "filter in the beam unknown after a failed move, reference run needed";
        return PendingMotion::failed();
    }
    if (targetIndex == m_currentFilter)
        return PendingMotion::succeeded();
    int direction = -1;
    const double pathMinimum = choosePath(m_currentFilter, targetIndex, minFilter, true, direction);
    if (minFilter > pathMinimum) {
        qCWarning(lcHwMotors) << "no movement possible because min density of path:" << pathMinimum
                              << "is smaller then allowed minimal filter density:" << minFilter;
        return PendingMotion::failed();
    }
    PendingMotion *motion = moveToFilter(targetIndex, direction);
    setBusy(true);
    connect(motion, &PendingMotion::completed, this, [this] { setBusy(false); });
    return motion;
}

PendingMotion *FilterWheelMotor::moveToFilter(int index, int direction)
{
    if (index < 0 || index >= filterCount) {
        qCWarning(lcHwMotors) << "invalid selectFilter() call: target position out of adressable range [ 0 .."
                              << filterCount - 1 << "]";
        return PendingMotion::failed();
    }
    if (m_currentFilter < 0) {
        qCWarning(lcHwMotors) << "filter in the beam unknown after a failed move, reference run needed";
        return PendingMotion::failed();
    }
    if (index == m_currentFilter) {
        qCDebug(lcHwMotors) << "ignoring request to move to already active filter index" << index;
        return PendingMotion::succeeded();
    }
    qCDebug(lcHwMotors) << "moving to filter index" << index;
    if (direction == Right) {
        const int sections = index < m_currentFilter ? m_currentFilter - index : m_currentFilter - index + filterCount;
        return nextFilter(sections);
    }
    if (direction == Left) {
        const int sections = index > m_currentFilter ? index - m_currentFilter : filterCount - m_currentFilter + index;
        return previousFilter(sections);
    }
    return PendingMotion::failed();
}

PendingMotion *FilterWheelMotor::previousFilter(int sections)
{
    if (filterCount <= 0 || m_step <= 0)
        return PendingMotion::failed();
    const int n = sections % filterCount;
    qCDebug(lcHwMotors) << "previous filter: moving" << n * m_step << "microsteps for" << n << "sections";
    return moveSections(-(n * m_step), n);
}

PendingMotion *FilterWheelMotor::nextFilter(int sections)
{
    if (filterCount <= 0 || m_step <= 0)
        return PendingMotion::failed();
    const int n = sections % filterCount;
    qCDebug(lcHwMotors) << "next filter: moving" << n * m_step << "microsteps for" << n << "sections";
    return moveSections(n * m_step, -n);
}

PendingMotion *FilterWheelMotor::moveSections(int steps, int indexChange)
{
    if (refuseWhileMoving())
        return PendingMotion::failed();
    PendingMotion *motion = controller->moveRelative(steps, m_axis);
    if (m_currentFilter >= 0)
        m_currentFilter = ((m_currentFilter + indexChange) % filterCount + filterCount) % filterCount;
    // Where a failed or timed-out move stopped is unknown.
    connect(motion, &PendingMotion::completed, this, [this](bool success) {
        if (!success)
            m_currentFilter = -1;
    });
    return motion;
}

PendingMotion *FilterWheelMotor::doReference()
{
    if (refuseWhileMoving())
        return PendingMotion::failed();
    PendingMotion *motion = controller->executeTMCLProgram(m_axis);
    setBusy(true);
    connect(motion, &PendingMotion::completed, this, [this](bool success) {
        if (success)
            m_currentFilter = filterAfterReference;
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
}
