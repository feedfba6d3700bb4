#include "beamsafetyreport.h"

#include "controllerinterface.h"
#include "failuretexts.h"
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

// Closing waits for the wheel's motion under way, at most one motion
// time-out, not for what Stop would try after it (a second move of a held
// wheel): with the box that follows, it ends within one motion time-out
// and a second.
int closingWaitLimit()
{
    return ControllerInterface::motionTimeout() + 500; // ms
}

// The translation context of this file's texts.
class BeamSafety
{
    Q_DECLARE_TR_FUNCTIONS(BeamSafety)
};

} // namespace

bool blockBeamForClosing(QMainWindow *window, RamanSpectrometerDevice *device, double chosenDensity)
{
    using Device = RamanSpectrometerDevice;
    window->statusBar()->showMessage(BeamSafety::tr("Orvex wird beendet: der Laserstrahl wird blockiert ..."));
    bool answered = false;
    bool blocked = false;
    {
        WaitCursor waiting;
        QEventLoop loop;
        if (device->wheelUse() == Device::WheelUse::Stopping) {
            // A Stop under way (the user's, or for a lost camera) is the
            // closing's: a new one would wait for its motions and then move
            // the wheel once more. It ends in no mode only with the beam blocked.
            QObject::connect(device, &Device::stateReached, &loop, [&](Device::OperationMode mode) {
                if (mode == Device::ModeInTransition)
                    return;
                answered = true;
                blocked = mode == Device::ModeNone;
                loop.quit();
            });
        } else {
            PendingMotion *stopping = device->stop(chosenDensity);
            QObject::connect(stopping, &PendingMotion::completed, &loop, [&](bool success) {
                answered = true;
                blocked = success;
                loop.quit();
            });
        }
        QTimer::singleShot(closingWaitLimit(), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (blocked) {
        qCInfo(lcHwState) << "beam blocked before closing";
        return true;
    }
    // The device's verdict: without a card all along, this run never moved
    // the wheel, and nothing it did can have opened the beam.
    const BeamReport report = device->beamReport();
    if (answered && report.state != BeamReport::State::MayBeOpen) {
        qCWarning(lcHwState) << "closing without blocking the beam:" << report.state;
        return false;
    }
    const QString cause = answered ? beamNotBlockedCause(report.cause)
                                   : BeamSafety::tr("das Blockieren hat nicht rechtzeitig geendet");
    qCWarning(lcHwState).noquote() << "the beam could not be blocked before closing:" << cause;
    window->statusBar()->showMessage(BeamSafety::tr("Der Laserstrahl ist nicht sicher blockiert."));
    QMessageBox::warning(
        window, BeamSafety::tr("Laserstrahl nicht blockiert"),
        BeamSafety::tr("Orvex konnte den Laserstrahl vor dem Beenden nicht sicher blockieren: %1.<br><br>"
                       "Schalten Sie den Laser aus oder blockieren Sie den Strahl von Hand, bevor Sie das "
                       "Gerät verlassen.")
            .arg(cause));
    return false;
}
