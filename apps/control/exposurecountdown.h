#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class QLineEdit;

// The remaining seconds of an exposure in a line edit, looked at every
// 100 ms: on red while it runs, 0 on green once its time has passed or its
// frame has arrived, 0 in the form's colours when no exposure runs. The
// end of a delivered exposure shows until the next start; an exposure that
// ends without its frame, for whatever reason, leaves the countdown resting,
// and one overdue rests it until its frame is in.
class ExposureCountdown
{
public:
    // The display outlives the countdown; exposureRuns tells whether the
    // exposure counted is still awaited, exposureOverdue whether it runs
    // past its time and the allowance.
    ExposureCountdown(QLineEdit *display, std::function<bool()> exposureRuns, std::function<bool()> exposureOverdue);
    ExposureCountdown(const ExposureCountdown &) = delete;
    ExposureCountdown &operator=(const ExposureCountdown &) = delete;

    void start(int seconds);
    // The exposure's frame has arrived.
    void showDelivered();
    // Rests when the exposure counted has ended without its frame, and while
    // it is overdue; looked at with each tick, and at once where the
    // exposure may have ended or become overdue.
    void review();
    void rest();

private:
    enum class State { Resting, Counting, Delivered };

    void showCount();
    void showEnd();

    QLineEdit *display;
    std::function<bool()> exposureRuns;
    std::function<bool()> exposureOverdue;
    QTimer ticks;
    QElapsedTimer clock;
    qint64 totalMs = 0;
    State state = State::Resting;
};
