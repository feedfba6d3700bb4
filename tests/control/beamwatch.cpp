#include "beamwatch.h"

#include "asicamerasimulation.h"
#include "simulatedtmclcard.h"

#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QWidget>

BeamWatch::BeamWatch(SimulatedTmclCard &card, RamanSpectrometerDevice &device, QWidget &window)
    : card(card)
    , device(device)
    , label(window.findChild<QLabel *>(QStringLiteral("labelFailure")))
    , statusBar(window.findChild<QStatusBar *>())
{
    Q_ASSERT(label && statusBar);
    QObject::connect(&timer, &QTimer::timeout, [this] { sample(); });
    clock.start();
    timer.start(20);
}

void BeamWatch::Stretch::track(bool holds, qint64 now, const QString &shown)
{
    if (!holds) {
        since = -1;
        return;
    }
    if (since < 0) {
        since = now;
        startSample = shown;
    }
    if (now - since > longest) {
        longest = now - since;
        sample = startSample;
    }
}

void BeamWatch::sample()
{
    using Device = RamanSpectrometerDevice;
    const double density = card.state().densityInBeam;
    const Device::OperationMode mode = device.currentMode();
    // A use of the beam: a preview that runs, an exposure the device has not
    // seen end, or a switch that moves towards one.
    const bool previewRuns = AsiSimulation::videoStarts(AsiSimulation::SpectralCamera)
                             > AsiSimulation::videoStops(AsiSimulation::SpectralCamera);
    const bool reportedInUse = device.beamReport().state == BeamReport::State::InUse;
    const bool inUse = (mode == Device::ModePreviewActive && previewRuns)
                       || (mode == Device::ModeAcquisitionActive && reportedInUse)
                       || (mode == Device::ModeInTransition && reportedInUse && !device.isSwitchWaiting());
    const QString shown = label->text() + QLatin1Char('\n') + statusBar->currentMessage();
    static const QRegularExpression warning(QStringLiteral("nicht (sicher )?blockier"));
    static const QRegularExpression blocked(QStringLiteral("jetzt blockiert|hat den Laserstrahl blockiert"));
    const bool warns = warning.match(shown).hasMatch();
    const bool weak = density >= 0 && density < 3.0;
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
