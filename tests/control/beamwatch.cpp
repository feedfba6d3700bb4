/*
 * Samples the simulated card, the device and the window's failure label and status bar every 20
 * ms, and notes wheel commands as the controller reports them, so that each card wheel move can
 * later be matched to the command that caused it. The constructor wires three sources of state:
 * the sensitivity box and mode switches feed lowestChosen, controller axis changes append
 * WheelCommand entries, and the timer drives sample(). Both sample() and weakerFilterMoves() call
 * checkMoves, which resumes at checkedMoves and so judges each card move once. Two Stretch records
 * time the longest runs of a condition and keep the text shown when each run began.
 */
#include "beamwatch.h"

#include "asicamerasimulation.h"
#include "controllerinterface.h"
#include "filterwheelmotor.h"
#include "mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>

BeamWatch::BeamWatch(SimulatedTmclCard &card, RamanSpectrometerDevice &device, MainWindow &window)
    : card(card)
    , device(device)
    , label(window.findChild<QLabel *>(QStringLiteral("labelFailure")))
    , statusBar(window.findChild<QStatusBar *>())
    , chosenBox(window.findChild<QComboBox *>(QStringLiteral("cBoxSensitivity")))
{
    // Each sample dereferences these pointers, so the object names must match the window's
    // widgets.
    Q_ASSERT(label && statusBar && chosenBox);
    const auto chosenNow = [this] { return chosenBox->currentData().toDouble(); };
    lowestChosen = chosenNow();
    // Each mode switch restarts the minimum at the box's current density, so only choices made
    // since the last request count.
    QObject::connect(&window, &MainWindow::switchingToMode, &context, [this, chosenNow] { lowestChosen = chosenNow(); });
    // Between requests the value only falls: choosing ND 1.0 and then ND 3.0 leaves lowestChosen
    // at 1.0.
    QObject::connect(chosenBox, qOverload<int>(&QComboBox::currentIndexChanged), &context,
                     [this, chosenNow] { lowestChosen = std::min(lowestChosen, chosenNow()); });
    ControllerInterface *controller = device.motorController();
    const quint8 wheelAxis = device.filterWheel()->axis();
    // Reading the count now keeps commands sent before the watch existed from being noted.
    wheelCommandsSeen = controller->axisMoves(wheelAxis);
    QObject::connect(controller, &ControllerInterface::axisStateChanged, &context, [=](int axis) {
        // The signal fires for any axis state change; only a new move count on the wheel axis
        // marks a command, so repeated signals for one command note it once.
        if (axis == wheelAxis && controller->axisMoves(wheelAxis) != wheelCommandsSeen) {
            wheelCommandsSeen = controller->axisMoves(wheelAxis);
            noteWheelCommand();
        }
    });
    // Card moves made before the watch was built are skipped by checkMoves.
    checkedMoves = card.state().weakestCrossed.size();
    QObject::connect(&timer, &QTimer::timeout, [this] { sample(); });
    clock.start();
    timer.start(20);
}

void BeamWatch::byHand(const std::function<void()> &command)
{
    // handRuns is true only while command runs, so a wheel command noted during it is marked as by
    // hand.
    handRuns = true;
    command();
    handRuns = false;
}

QStringList BeamWatch::weakerFilterMoves()
{
    // Checks the card's moves made since the last sample before returning the list.
    checkMoves(card.state());
    return weakerMoves;
}

QString BeamWatch::deviceSample() const
{
    return QStringLiteral("mode %1, wheel use %2, report %3")
        .arg(int(device.currentMode()))
        .arg(int(device.wheelUse()))
        .arg(int(device.beamReport().state));
}

void BeamWatch::noteWheelCommand()
{
    // firstMove is the card's wheel move count when the command is seen: with 5 moves so far,
    // moves 5 onward belong to it until a later command is noted.
    wheelCommands.append({card.state().weakestCrossed.size(), handRuns, lowestChosen, deviceSample()});
}

void BeamWatch::checkMoves(const SimulatedTmclCard::State &state)
{
    for (; checkedMoves < state.weakestCrossed.size(); ++checkedMoves) {
        const int move = checkedMoves;
        // Moves made by a card program are left unchecked.
        if (state.moveByProgram.at(move))
            continue;
        // Searching from the newest command finds the last one noted before the move: with
        // commands at firstMove 2 and 5, move 4 belongs to the one at 2.
        const auto sent = std::find_if(wheelCommands.crbegin(), wheelCommands.crend(),
                                       [move](const WheelCommand &command) { return command.firstMove <= move; });
        if (sent == wheelCommands.crend()) {
            weakerMoves << QStringLiteral("move %1 by no command seen").arg(move);
            continue;
        }
        // With ND 3.0 chosen and ND 1.0 in the beam at the move's start, the limit is 1.0, so
        // crossing ND 0.6 is reported and crossing ND 1.0 is not.
        const double allowed = std::min(sent->chosen, state.densityAtMoveStart.at(move));
        if (sent->byHand || state.weakestCrossed.at(move) >= allowed)
            continue;
        weakerMoves << QStringLiteral("move %1 entered ND %2 from ND %3, chosen ND %4 (%5)")
                           .arg(move)
                           .arg(state.weakestCrossed.at(move))
                           .arg(state.densityAtMoveStart.at(move))
                           .arg(sent->chosen)
                           .arg(sent->sample);
    }
}

void BeamWatch::Stretch::track(bool holds, qint64 now, const QString &shown)
{
    // Any sample where the condition fails ends the current stretch.
    if (!holds) {
        since = -1;
        return;
    }
    // A negative since means no stretch is running; the first sample of a new stretch keeps its
    // text.
    if (since < 0) {
        since = now;
        startSample = shown;
    }
    // A stretch that starts at 1000 ms and is still running at 2600 ms records 1600 with its
    // starting text.
    if (now - since > longest) {
        longest = now - since;
        sample = startSample;
    }
}

void BeamWatch::sample()
{
    using Device = RamanSpectrometerDevice;
    // One copy of the card state serves both the move check and this sample's density.
    const SimulatedTmclCard::State state = card.state();
    checkMoves(state);
    const double density = state.densityInBeam;
    const Device::OperationMode mode = device.currentMode();
    // A use of the beam, as the spectral camera sees it: frames of a
    // preview arriving, or an exposure integrating.
    const bool inUse = AsiSimulation::isCapturingVideo(AsiSimulation::SpectralCamera)
                       || AsiSimulation::isIntegrating(AsiSimulation::SpectralCamera);
    // Joining both texts lets either the label or the status bar carry a warning or a blocked
    // claim.
    const QString shown = label->text() + QLatin1Char('\n') + statusBar->currentMessage();
    static const QRegularExpression warning(QStringLiteral("nicht (sicher )?blockier"));
    static const QRegularExpression blocked(QStringLiteral("jetzt blockiert|hat den Laserstrahl blockiert"));
    const bool warns = warning.match(shown).hasMatch();
    // A negative density never counts as weak, so neither stretch runs for it.
    const bool weak = density >= 0 && density < 3.0;
    // Once set, the flag stays set for the watch's lifetime.
    anyWarning = anyWarning || (weak && warns);
    const qint64 now = clock.elapsed();
    const BeamReport report = device.beamReport();
    silent.track(weak && !inUse && !warns, now,
                 QStringLiteral("ND %1, mode %2, report %3 wait %4, wheel use %5: %6")
                     .arg(density)
                     .arg(int(mode))
                     .arg(int(report.state))
                     .arg(int(report.wait))
                     .arg(int(device.wheelUse()))
                     .arg(shown));
    falseBlocked.track(weak && blocked.match(shown).hasMatch(), now,
                       QStringLiteral("ND %1: %2").arg(density).arg(shown));
}
