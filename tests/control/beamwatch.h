#pragma once

#include "ramanspectrometerdevice.h"
#include "simulatedtmclcard.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class MainWindow;
class QComboBox;
class QLabel;
class QStatusBar;

// A stretch the window may take to hear what the card did.
constexpr qint64 beamSilenceLimit = 1500; // ms

// What Orvex's main window says of the beam against what the simulated card
// holds, sampled every 20 ms: the longest stretch with a filter below
// ND 3.0 in the beam, no acquisition using it (the simulated spectral
// camera streaming a preview or integrating an exposure, whatever the
// device believes) and no warning in the window, and the longest with such
// a filter and a text that calls the beam blocked.
//
// It also checks each move of the wheel that the device made: none enters a
// filter below the lower of the chosen density and the one in the beam at
// its start. A command that may move the wheel counts the axis's moves on
// this thread before it goes to the card, and waits for the card's reply; at
// that moment the watch notes the card's number of wheel moves, whether the
// command is by hand (run through byHand) and the lowest density chosen since
// the window's last mode request (what a request or Stop gave the device is
// not below it). A card's wheel move not made by a card program belongs to
// the last command noted before it. Moves of card programs (the reference
// runs, which start where the wheel's place is lost) and by hand are not
// checked; the wheel sends a move command only from a place it knows.
class BeamWatch
{
public:
    BeamWatch(SimulatedTmclCard &card, RamanSpectrometerDevice &device, MainWindow &window);

    qint64 longestSilence() const { return silent.longest; }
    qint64 longestFalseBlocked() const { return falseBlocked.longest; }
    // What held at the start of the longest stretch.
    QString silentSample() const { return silent.sample; }
    QString falseBlockedSample() const { return falseBlocked.sample; }
    // The window warned while the card held less than ND 3.0.
    bool warned() const { return anyWarning; }
    // Runs a command by hand: the wheel moves it sends are not the device's.
    void byHand(const std::function<void()> &command);
    // The device's moves that entered a weaker filter than allowed, each with
    // what held at its start.
    QStringList weakerFilterMoves();

private:
    struct Stretch
    {
        qint64 since = -1;
        qint64 longest = 0;
        QString sample;
        QString startSample;

        void track(bool holds, qint64 now, const QString &shown);
    };

    // A command that may move the wheel, as it was sent.
    struct WheelCommand
    {
        int firstMove;  // the card's wheel moves before it
        bool byHand;
        double chosen;
        QString sample;
    };

    void sample();
    void noteWheelCommand();
    void checkMoves(const SimulatedTmclCard::State &state);
    QString deviceSample() const;

    SimulatedTmclCard &card;
    RamanSpectrometerDevice &device;
    QLabel *label;
    QStatusBar *statusBar;
    QComboBox *chosenBox;
    double lowestChosen;
    quint64 wheelCommandsSeen;
    bool handRuns = false;
    QVector<WheelCommand> wheelCommands;
    int checkedMoves;
    QStringList weakerMoves;
    QObject context; // of the watch's connections
    QTimer timer;
    QElapsedTimer clock;
    Stretch silent;
    Stretch falseBlocked;
    bool anyWarning = false;
};
