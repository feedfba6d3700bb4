/*
 * Polls the card every 10 ms after a stop until the axis reports speed 0, then reads its position
 * and completes.
 */
#include "axisstandstill.h"

#include "controllerinterface.h"
#include "logcategories.h"

namespace {

constexpr int pollInterval = 10; // ms

} // namespace

AxisStandstill::AxisStandstill(ControllerInterface *controller, quint8 axis, int timeout)
    : PendingMotion(controller)
    , controller(controller)
    , axis(axis)
    , timeout(timeout)
{
    connect(&pollTimer, &QTimer::timeout, this, &AxisStandstill::poll);
    // Polling and the clock both start at construction, so the timeout counts from creation.
    pollTimer.start(pollInterval);
    waited.start();
}

void AxisStandstill::poll()
{
    const std::optional<int> speed = controller->queryAxisParameter(TMCL::ActualSpeed, axis);
    if (!speed) {
        qCWarning(lcHwMotors) << "axis" << int(axis) << "stopped, but the card did not tell its speed";
        finish(false);
        return;
    }
    if (*speed != 0) {
        // A nonzero speed keeps polling until timeout ms have passed: with 500, the first poll
        // after 500 ms fails.
        if (waited.hasExpired(timeout)) {
            qCWarning(lcHwMotors) << "axis" << int(axis) << "still turns" << timeout << "ms after its stop";
            finish(false);
        }
        return;
    }
    standing = controller->queryAxisParameter(TMCL::ActualPosition, axis);
    if (!standing)
        qCWarning(lcHwMotors) << "axis" << int(axis) << "stands, but the card did not tell where";
    // Succeeds only if the position query answered, so position() is set before completed(true).
    finish(standing.has_value());
}

void AxisStandstill::finish(bool success)
{
    pollTimer.stop();
    emit completed(success);
}
