#include "exposurecountdown.h"

#include <QLineEdit>
#include <QPalette>

#include <cmath>

namespace {

void showOn(QLineEdit *display, const QString &text, const QPalette &palette)
{
    display->setText(text);
    display->setPalette(palette);
}

QPalette withBase(const QLineEdit *display, const QColor &base)
{
    QPalette palette = display->palette();
    palette.setColor(QPalette::Base, base);
    return palette;
}

} // namespace

ExposureCountdown::ExposureCountdown(QLineEdit *display, std::function<bool()> exposureRuns,
                                     std::function<bool()> exposureOverdue)
    : display(display)
    , exposureRuns(std::move(exposureRuns))
    , exposureOverdue(std::move(exposureOverdue))
{
    ticks.setInterval(100);
    ticks.callOnTimeout([this] { review(); });
}

void ExposureCountdown::start(int seconds)
{
    state = State::Counting;
    totalMs = qint64(seconds) * 1000;
    clock.start();
    ticks.start();
}

// Only the running exposure's frame ends it; a late one after a failure does not.
void ExposureCountdown::showDelivered()
{
    if (state != State::Counting)
        return;
    state = State::Delivered;
    ticks.stop();
    showEnd();
}

void ExposureCountdown::review()
{
    if (state != State::Counting)
        return;
    if (!exposureRuns())
        rest();
    else
        showCount();
}

void ExposureCountdown::rest()
{
    state = State::Resting;
    ticks.stop();
    showOn(display, QStringLiteral("0"), QPalette());
}

// Past its time the exposure still awaits its frame: the ticks go on
// looking whether it ends without one. Overdue, it shows nothing of a
// delivered exposure.
void ExposureCountdown::showCount()
{
    if (exposureOverdue()) {
        showOn(display, QStringLiteral("0"), QPalette());
        return;
    }
    const qint64 left = totalMs - clock.elapsed();
    if (left <= 0) {
        showEnd();
        return;
    }
    const int seconds = int(std::ceil(double(left) / 1000.0));
    showOn(display, QString::number(seconds), withBase(display, Qt::red));
}

void ExposureCountdown::showEnd()
{
    showOn(display, QStringLiteral("0"), withBase(display, Qt::green));
}
