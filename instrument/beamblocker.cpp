#include "beamblocker.h"

#include "controllerinterface.h"
#include "filterwheelmotor.h"
#include "logcategories.h"
#include "motiongroup.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr int stillPollInterval = 20; // ms

} // namespace

BeamBlocker::BeamBlocker(ControllerInterface *controller, FilterWheelMotor *wheel,
                         std::function<bool()> programRequestUnderWay, QObject *parent)
    : QObject(parent)
    , controller(controller)
    , wheel(wheel)
    , programRequestUnderWay(std::move(programRequestUnderWay))
{
}

int BeamBlocker::stillWaitLimit()
{
    return 2 * ControllerInterface::motionTimeout();
}

PendingMotion *BeamBlocker::block(double chosenDensity)
{
    cause = Cause::None;
    if (!controller->isConnected())
        return failWith(Cause::CardNotConnected);
    ++working;
    MotionGroup *blocking = MotionGroup::sequence(
        {[this] { return whenWheelStill(); }, [this, chosenDensity] { return blockFromAnyFilter(chosenDensity); }});
    connect(blocking, &PendingMotion::completed, this, [this](bool success) {
        --working;
        referencing = false;
        setWait(Wait::Nothing);
        if (success)
            cause = Cause::None;
        else if (!controller->isConnected())
            cause = Cause::CardNotConnected;
        else if (cause == Cause::None)
            cause = Cause::MoveFailed;
        qCInfo(lcHwState) << "beam blocking ended, success:" << success << "cause:" << cause;
    });
    return blocking;
}

void BeamBlocker::setWait(Wait now)
{
    if (now == wait)
        return;
    wait = now;
    emit waitChanged();
}

PendingMotion *BeamBlocker::failWith(Cause failure)
{
    cause = failure;
    return PendingMotion::failed();
}

// The filter wheel's way to a blocking filter may cross what is in the beam
// already, so a raised chosen density does not keep a weaker filter there.
PendingMotion *BeamBlocker::moveToBlockingFilter(double chosenDensity)
{
    const double inBeam = wheel->densityInBeam();
    const double lowest = inBeam < 0 ? chosenDensity : std::min(chosenDensity, inBeam);
    return wheel->selectFilter(blockingDensity, lowest);
}

// Completes once nothing moves the wheel: no request of its own, no move or
// card program on its axis (the service dialog's steps and runs), and, with
// the filter unknown, no program or request of programs in the slot the
// reference run needs. A rotation would not end by itself: it is stopped.
// Fails when the card goes, and when the wheel has not come to rest within
// the limit (its motor is then stopped).
PendingMotion *BeamBlocker::whenWheelStill()
{
    auto *still = new PendingMotion(this);
    auto *poll = new QTimer(still);
    QElapsedTimer waited;
    waited.start();
    // Looks at once, then every poll interval; the answer goes through the
    // event loop, so that the caller connects first.
    const auto look = [this, still, poll, waited] {
        const std::optional<bool> answer = wheelStillAnswer(waited);
        if (!answer)
            return;
        poll->stop();
        QMetaObject::invokeMethod(still, "completed", Qt::QueuedConnection, Q_ARG(bool, *answer));
    };
    connect(poll, &QTimer::timeout, still, look);
    poll->start(stillPollInterval);
    look();
    return still;
}

bool BeamBlocker::isProgramSlotHeld() const
{
    return controller->isAxisBusy(ControllerInterface::programAxis) || programRequestUnderWay();
}

// Nothing yet while something still moves the wheel or holds the slot and
// the limit has not passed; then whether the wheel is still.
std::optional<bool> BeamBlocker::wheelStillAnswer(const QElapsedTimer &waited)
{
    if (!controller->isConnected()) {
        setWait(Wait::Nothing);
        return false;
    }
    const quint8 axis = wheel->axis();
    if (controller->isAxisRotating(axis))
        controller->stopMotor(axis);
    const bool moving = wheel->isMoving();
    const bool slotHeld = !wheel->isPlaceKnown() && isProgramSlotHeld();
    if (!moving && !slotHeld) {
        setWait(Wait::Nothing);
        return true;
    }
    if (!waited.hasExpired(stillWaitLimit())) {
        setWait(moving ? Wait::Motion : Wait::ProgramSlot);
        return std::nullopt;
    }
    setWait(Wait::Nothing);
    if (moving) {
        qCWarning(lcHwState) << "the filter wheel did not come to rest for blocking the beam within" << stillWaitLimit()
                             << "ms";
        controller->stopMotor(axis);
        cause = Cause::WheelNotAtRest;
    } else {
        qCWarning(lcHwState) << "a card program held the program slot for" << stillWaitLimit()
                             << "ms, the filter wheel cannot be referenced";
        cause = Cause::ProgramSlotHeld;
    }
    return false;
}

// Only the wheel's reference run puts a known filter into the beam when the
// one there is unknown; it ends on filter 1, the blocking one.
PendingMotion *BeamBlocker::blockFromAnyFilter(double chosenDensity)
{
    if (wheel->isPlaceKnown())
        return moveToBlockingFilter(chosenDensity);
    qCWarning(lcHwState) << "filter in the beam unknown, the filter wheel's reference run blocks the beam";
    referencing = true;
    emit referencingFilterWheel();
    PendingMotion *reference = wheel->doReference();
    // A card program that took the slot after the wait refuses the run.
    connect(reference, &PendingMotion::completed, this, [this](bool success) {
        if (!success)
            cause = isProgramSlotHeld() ? Cause::ProgramSlotHeld : Cause::ReferenceFailed;
    });
    return MotionGroup::sequence({[reference] { return reference; },
                                  [this, chosenDensity] {
                                      return wheel->densityInBeam() >= blockingDensity
                                                 ? PendingMotion::succeeded()
                                                 : moveToBlockingFilter(chosenDensity);
                                  }});
}
