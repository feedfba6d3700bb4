#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QStatusBar;

// The main window's failure area: the status bar and the label below the
// camera status. Shows the failure of the last event until the next choice,
// and the conditions that hold now (what the device says of the beam, a
// locked device) for as long as they hold. What newly appears goes into the
// status bar; news replaces a condition that no longer holds.
class FailureDisplay
{
public:
    FailureDisplay(QStatusBar *statusBar, QLabel *label);

    void showFailure(const QString &text);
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
    QStringList conditions;
    QString news;
};
