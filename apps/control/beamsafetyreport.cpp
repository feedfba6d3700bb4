#include "beamsafetyreport.h"

#include "controllerinterface.h"
#include "filterwheelmotor.h"
#include "logcategories.h"
#include "pendingmotion.h"
#include "ramanspectrometerdevice.h"
#include "waitcursor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

namespace {

// Stop ends within its own bound; this one only keeps a program that
// never hears back from waiting for ever.
constexpr int closingWaitLimit = 120000; // ms

QString tr(const char *text)
{
    return QCoreApplication::translate("BeamSafety", text);
}

} // namespace

QString beamNotBlockedCause(BeamBlocker::Cause cause)
{
    switch (cause) {
    case BeamBlocker::Cause::CardNotConnected:
        return tr("die Motorcontroller-Karte ist nicht verbunden");
    case BeamBlocker::Cause::WheelNotAtRest:
        return tr("das Filterrad ist nicht zur Ruhe gekommen");
    case BeamBlocker::Cause::ProgramSlotHeld:
        return tr("ein Programm der Motorcontroller-Karte lief weiter, die Referenzfahrt des Filterrads konnte "
                  "nicht starten");
    case BeamBlocker::Cause::ReferenceFailed:
        return tr("der Filter im Strahl ist unbekannt, die Referenzfahrt des Filterrads ist fehlgeschlagen");
    case BeamBlocker::Cause::MoveFailed:
    case BeamBlocker::Cause::None:
        break;
    }
    return tr("das Filterrad hat die Bewegung verweigert oder nicht beendet");
}

QString unfinishedAxesText(const QVector<int> &axes)
{
    QStringList names;
    for (int axis : axes) {
        switch (axis) {
        case 1:
            names << tr("Achse 1 (Strahlteiler)");
            break;
        case 2:
            names << tr("Achse 2 (Kalibrierlampe)");
            break;
        case 3:
            names << tr("Achse 3 (Filterrad)");
            break;
        case 4:
            names << tr("Achse 4 (Objektivrevolver)");
            break;
        default:
            names << tr("Achse %1").arg(axis);
        }
    }
    if (names.isEmpty())
        return tr("Ein Programm der Motorcontroller-Karte hat nicht rechtzeitig geendet und wurde angehalten.");
    return tr("Nicht rechtzeitig am Ziel: %1. Das Programm der Motorcontroller-Karte wurde angehalten, die Position "
              "ist unbekannt.")
        .arg(names.join(QStringLiteral(", ")));
}

bool blockBeamForClosing(QMainWindow *window, RamanSpectrometerDevice *device, double chosenDensity)
{
    window->statusBar()->showMessage(tr("Orvex wird beendet: der Laserstrahl wird blockiert ..."));
    bool answered = false;
    bool blocked = false;
    {
        WaitCursor waiting;
        QEventLoop loop;
        PendingMotion *stopping = device->stop(chosenDensity);
        QObject::connect(stopping, &PendingMotion::completed, &loop, [&](bool success) {
            answered = true;
            blocked = success;
            loop.quit();
        });
        QTimer::singleShot(closingWaitLimit, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (blocked) {
        qCInfo(lcHwState) << "beam blocked before closing";
        return true;
    }
    // Without a card all along (no description, none plugged in), this run
    // never moved the wheel: nothing it did can have opened the beam.
    if (device->motorController()->axisMoves(device->filterWheel()->axis()) == 0) {
        qCWarning(lcHwState) << "closing without blocking the beam: the filter wheel was never moved in this run";
        return false;
    }
    const QString cause = answered ? beamNotBlockedCause(device->beamBlocker()->failureCause())
                                   : tr("das Blockieren hat nicht rechtzeitig geendet");
    qCWarning(lcHwState).noquote() << "the beam could not be blocked before closing:" << cause;
    window->statusBar()->showMessage(tr("Der Laserstrahl ist nicht sicher blockiert."));
    QMessageBox::warning(window, tr("Laserstrahl nicht blockiert"),
                         tr("Orvex konnte den Laserstrahl vor dem Beenden nicht sicher blockieren: %1.<br><br>"
                            "Schalten Sie den Laser aus oder blockieren Sie den Strahl von Hand, bevor Sie das "
                            "Gerät verlassen.")
                             .arg(cause));
    return false;
}
