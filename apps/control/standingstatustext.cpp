/*
 * Shows the stored text again whenever the status bar's message turns empty, so a passing message
 * covers it only while that message lasts.
 */
#include "standingstatustext.h"

#include <QStatusBar>

StandingStatusText::StandingStatusText(QStatusBar *statusBar)
    : QObject(statusBar)
    , statusBar(statusBar)
{
    connect(statusBar, &QStatusBar::messageChanged, this, [this](const QString &message) {
        if (message.isEmpty() && !text.isEmpty())
            this->statusBar->showMessage(text);
    });
}

void StandingStatusText::show(const QString &shown)
{
    // Kept so the messageChanged handler can bring it back.
    text = shown;
    statusBar->showMessage(text);
}

void StandingStatusText::withdraw()
{
    text.clear();
}
