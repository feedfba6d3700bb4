#pragma once

#include "ramanspectrometerdevice.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

class QLabel;
class QStatusBar;
class QWidget;
class SimulatedTmclCard;

// A stretch the window may take to hear what the card did.
constexpr qint64 beamSilenceLimit = 1500; // ms

// What Orvex's main window says of the beam against what the simulated card
// holds, sampled every 20 ms: the longest stretch with a filter below
// ND 3.0 in the beam, no acquisition using it (a preview running, an
// exposure not ended, a switch moving towards one) and no warning in the
// window, and the
// longest with such a filter and a text that calls the beam blocked.
class BeamWatch
{
public:
    BeamWatch(SimulatedTmclCard &card, RamanSpectrometerDevice &device, QWidget &window);

    qint64 longestSilence() const { return silent.longest; }
    qint64 longestFalseBlocked() const { return falseBlocked.longest; }
    // What held at the start of the longest stretch.
    QString silentSample() const { return silent.sample; }
    QString falseBlockedSample() const { return falseBlocked.sample; }
    // The window warned while the card held less than ND 3.0.
    bool warned() const { return anyWarning; }

private:
    struct Stretch
    {
        qint64 since = -1;
        qint64 longest = 0;
        QString sample;
        QString startSample;

        void track(bool holds, qint64 now, const QString &shown);
    };

    void sample();

    SimulatedTmclCard &card;
    RamanSpectrometerDevice &device;
    QLabel *label;
    QStatusBar *statusBar;
    QTimer timer;
    QElapsedTimer clock;
    Stretch silent;
    Stretch falseBlocked;
    bool anyWarning = false;
};
