#pragma once

#include <QObject>
#include <QString>

class QStatusBar;

// A status-bar text that stands while a state lasts (the calibration mode):
// passing texts cover it, and it comes back whenever they go.
class StandingStatusText : public QObject
{
    Q_OBJECT

public:
    // A child of the status bar.
    explicit StandingStatusText(QStatusBar *statusBar);

    void show(const QString &text);
    // The state has ended; the text shown stays until it is cleared.
    void withdraw();

private:
    QStatusBar *statusBar;
    QString text;
};
