#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QScrollArea;
class QStatusBar;
class QTimer;

// The main window's failure area: the status bar and the label below the
// camera status. Shows the failure of the last event until the next choice
// (a refusal only while its reason holds, looked at every 100 ms),
// and the conditions that hold now (what the device says of the beam, a
// locked device) for as long as they hold. What newly appears goes into the
// status bar; news replaces a condition that no longer holds. The label's
// area keeps its height whatever the label shows, so texts that come and go
// never move the window's layout; longer texts scroll in it.
class FailureDisplay
{
public:
    // All outlive the display; the label lies in the area.
    FailureDisplay(QStatusBar *statusBar, QLabel *label, QScrollArea *area);
    ~FailureDisplay();
    FailureDisplay(const FailureDisplay &) = delete;
    FailureDisplay &operator=(const FailureDisplay &) = delete;

    void showFailure(const QString &text);
    // A request refused for a reason that holds now: its text goes once
    // reasonHolds() is false, or with the next choice.
    void showRefusal(const QString &text, std::function<bool()> reasonHolds);
    QString shownFailure() const { return failure; }
    // A new choice: the failure of the last event goes.
    void clearFailure();
    void setConditions(const QStringList &conditions);
    void showNews(const QString &text);
    // The news shown last no longer holds.
    void withdrawNews();

private:
    void showInLabel();

    QStatusBar *statusBar;
    QLabel *label;
    QString failure;
    std::function<bool()> failureHolds; // a refusal's reason; empty for other failures
    QTimer *reasonPoll; // the label's child "refusalReasonPoll"
    QStringList conditions;
    QString news;
};
