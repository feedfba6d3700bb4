/*
 * Keeps one failure text and a list of conditions, and shows them in the status bar and, joined
 * with the failure first, in a label that is hidden when both are empty. A refusal adds a
 * predicate, which a 100 ms timer polls; once the predicate is false, the failure is cleared. News
 * is remembered only so that it can be taken out of the status bar while it is still the message
 * shown there.
 */
#include "failuredisplay.h"

#include "logcategories.h"

#include <QLabel>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

namespace {

// A failure and a beam warning, each of a few lines, fit without scrolling.
constexpr int reservedLines = 7;

} // namespace

FailureDisplay::FailureDisplay(QStatusBar *statusBar, QLabel *label, QScrollArea *area)
    : statusBar(statusBar)
    , label(label)
    , reasonPoll(new QTimer(label))
{
    label->hide();
    // Seven lines of the label's font plus its top and bottom margin.
    area->setFixedHeight(label->fontMetrics().lineSpacing() * reservedLines + 2 * label->margin());
    // The area shows the group box's background, whether a text shows or not.
    area->viewport()->setAutoFillBackground(false);
    area->widget()->setAutoFillBackground(false);
    reasonPoll->setObjectName(QStringLiteral("refusalReasonPoll"));
    reasonPoll->setInterval(100);
    reasonPoll->callOnTimeout([this] {
        if (failureHolds && !failureHolds())
            clearFailure();
    });
}

FailureDisplay::~FailureDisplay()
{
    delete reasonPoll;
}

void FailureDisplay::showFailure(const QString &text)
{
    qCWarning(lcHwState).noquote() << text;
    // A plain failure replaces any refusal and stops its polling.
    failureHolds = nullptr;
    reasonPoll->stop();
    failure = text;
    statusBar->showMessage(text);
    showInLabel();
}

void FailureDisplay::showRefusal(const QString &text, std::function<bool()> reasonHolds)
{
    showFailure(text);
    failureHolds = std::move(reasonHolds);
    reasonPoll->start();
}

void FailureDisplay::clearFailure()
{
    failureHolds = nullptr;
    reasonPoll->stop();
    if (failure.isEmpty())
        return;
    // The status bar is cleared only if it still shows this failure, not a message shown after it.
    if (statusBar->currentMessage() == failure)
        statusBar->clearMessage();
    failure.clear();
    showInLabel();
}

void FailureDisplay::setConditions(const QStringList &now)
{
    const QStringList before = conditions;
    conditions = now;
    QString appeared;
    for (const QString &condition : now) {
        // When several conditions appear at once, the last of them in now is the one shown.
        if (!before.contains(condition))
            appeared = condition;
    }
    if (!appeared.isEmpty()) {
        qCWarning(lcHwState).noquote() << appeared;
        statusBar->showMessage(appeared);
    } else if (before.contains(statusBar->currentMessage()) && !now.contains(statusBar->currentMessage())) {
        statusBar->clearMessage();
    }
    showInLabel();
}

void FailureDisplay::showNews(const QString &text)
{
    news = text;
    statusBar->showMessage(text);
}

void FailureDisplay::withdrawNews()
{
    if (!news.isEmpty() && statusBar->currentMessage() == news)
        statusBar->clearMessage();
    news.clear();
}

void FailureDisplay::showInLabel()
{
    QStringList lines = conditions;
    if (!failure.isEmpty())
        lines.prepend(failure);
    label->setText(lines.join(QLatin1Char('\n')));
    label->setVisible(!lines.isEmpty());
}
