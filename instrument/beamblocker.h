#pragma once

#include <QObject>

#include <functional>
#include <optional>

class ControllerInterface;
class FilterWheelMotor;
class PendingMotion;
class QElapsedTimer;

// Brings the laser beam to the safe state, a filter of density 3.0 or more
// in it. Waits until nothing else moves the filter wheel (a jog is stopped)
// and, while the filter in the beam is unknown, until no card program or
// request of several programs holds the program slot; runs the wheel's
// reference run when the filter is unknown; then moves the wheel to its
// blocking filter. Reports success, or false with the cause kept until the
// next request. The wait is bounded: stillWaitLimit(), after the motions of
// the request's own time-outs.
class BeamBlocker : public QObject
{
    Q_OBJECT

public:
    enum class Cause {
        None,
        CardNotConnected,  // no card, or it went during the request
        WheelNotAtRest,    // something kept moving the wheel
        ProgramSlotHeld,   // a card program kept the slot the reference run needs
        ReferenceFailed,   // the wheel's reference run did not end on its switch
        MoveFailed,        // the wheel refused or did not finish the move
    };
    Q_ENUM(Cause)
    // What a request waits for before it can move the wheel.
    enum class Wait {
        Nothing,
        Motion,      // something still moves the wheel
        ProgramSlot, // a card program holds the slot the reference run needs
    };
    Q_ENUM(Wait)

    static constexpr double blockingDensity = 3.0;
    // Two of a move's time-outs.
    static int stillWaitLimit();

    // A request that runs several card programs one after the other holds
    // the program slot for all of them: programRequestUnderWay tells.
    BeamBlocker(ControllerInterface *controller, FilterWheelMotor *wheel,
                std::function<bool()> programRequestUnderWay, QObject *parent);

    PendingMotion *block(double chosenDensity);
    // A request is under way: other wheel commands are refused meanwhile.
    bool isWorking() const { return working > 0; }
    // The request runs the wheel's reference run: the filter was unknown.
    bool isReferencingWheel() const { return referencing; }
    // A card program, or a request of several, holds the slot that the
    // wheel's reference run needs.
    bool isProgramSlotHeld() const;
    // A request waits before it can move the wheel, and for what.
    Wait waitingFor() const { return wait; }
    // Why the last request failed; None after success.
    Cause failureCause() const { return cause; }
    // The wheel's move to a blocking filter, never crossing one below the
    // lower of the chosen density and the one in the beam.
    PendingMotion *moveToBlockingFilter(double chosenDensity);

signals:
    // The filter in the beam was unknown: the wheel's reference run starts.
    void referencingFilterWheel();
    // waitingFor() changed.
    void waitChanged();

private:
    PendingMotion *whenWheelStill();
    std::optional<bool> wheelStillAnswer(const QElapsedTimer &waited);
    PendingMotion *blockFromAnyFilter(double chosenDensity);
    PendingMotion *failWith(Cause failure);
    void setWait(Wait now);

    ControllerInterface *controller;
    FilterWheelMotor *wheel;
    std::function<bool()> programRequestUnderWay;
    int working = 0;
    bool referencing = false;
    Cause cause = Cause::None;
    Wait wait = Wait::Nothing;
};
