#pragma once

#include <QElapsedTimer>
#include <QTimer>

class QLineEdit;

// The remaining seconds of an exposure in a line edit, looked at every
// 100 ms: on red while it runs, 0 on green once its time has passed or its
// frame has arrived, 0 in the form's colours when no exposure runs (it
// failed or was stopped). The end of a delivered exposure shows until the
// next start.
class ExposureCountdown
{
public:
    // The display outlives the countdown.
    explicit ExposureCountdown(QLineEdit *display);
    ExposureCountdown(const ExposureCountdown &) = delete;
    ExposureCountdown &operator=(const ExposureCountdown &) = delete;

    void start(int seconds);
    // The exposure's frame has arrived.
    void showDelivered();
    // The exposure is over: without its frame, the countdown rests.
    void finish();
    void rest();

private:
    enum class State { Resting, Counting, Delivered };

    void showRemaining();
    void showEnd();

    QLineEdit *display;
    QTimer ticks;
    QElapsedTimer clock;
    qint64 totalMs = 0;
    State state = State::Resting;
};
