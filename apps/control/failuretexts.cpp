/*
 * Builds the translatable German texts for mode changes, refusals, beam state, referencing and
 * exposure failures from the device's enums and reports. Reasons and causes are clauses that other
 * texts wrap: wheelUseText feeds wheelRefusalText and modeRefusalReason, beamNotBlockedCause feeds
 * beamReportText, and modeEndedText is reused by the camera and card variants. Functions with
 * nothing to say for a case return an empty string.
 */
#include "failuretexts.h"

#include "filterwheelmotor.h"
#include "objectiverevolver.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// The translation context of this file's texts.
class FailureTexts
{
    // Provides FailureTexts::tr, so every text here shares the translation context FailureTexts.
    Q_DECLARE_TR_FUNCTIONS(FailureTexts)
};

} // namespace

QString modeTitle(RamanSpectrometerDevice::OperationMode mode)
{
    // The active and inactive forms of a mode share one title; ModeInTransition and any other
    // unlisted mode get an empty title.
    switch (mode) {
    case RamanSpectrometerDevice::ModeNone:
        return FailureTexts::tr("Kein Betrieb");
    case RamanSpectrometerDevice::ModePreview:
    case RamanSpectrometerDevice::ModePreviewActive:
        return FailureTexts::tr("Vorschau");
    case RamanSpectrometerDevice::ModeAcquisition:
    case RamanSpectrometerDevice::ModeAcquisitionActive:
        return FailureTexts::tr("Aufnahme");
    case RamanSpectrometerDevice::ModeVideoColor:
    case RamanSpectrometerDevice::ModeVideoColorActive:
        return FailureTexts::tr("Video");
    default:
        return QString();
    }
}

QString beamNotBlockedCause(BeamBlocker::Cause cause)
{
    // MoveFailed and None, like any unlisted value, leave the switch and get the generic motion
    // text.
    switch (cause) {
    case BeamBlocker::Cause::CardNotConnected:
        return FailureTexts::tr("die Motorcontroller-Karte ist nicht verbunden");
    case BeamBlocker::Cause::WheelNotAtRest:
        return FailureTexts::tr("das Filterrad ist nicht zur Ruhe gekommen");
    case BeamBlocker::Cause::ProgramSlotHeld:
        return FailureTexts::tr(
            "ein Programm der Motorcontroller-Karte lief weiter, die Referenzfahrt des Filterrads konnte "
            "nicht starten");
    case BeamBlocker::Cause::ReferenceFailed:
        return FailureTexts::tr(
            "der Filter im Strahl ist unbekannt, die Referenzfahrt des Filterrads ist fehlgeschlagen");
    case BeamBlocker::Cause::MoveFailed:
    case BeamBlocker::Cause::None:
        break;
    }
    return FailureTexts::tr("das Filterrad hat die Bewegung verweigert oder nicht beendet");
}

QString beamReportText(const BeamReport &report)
{
    // Several states give a text only in some sub-cases; every break reaches the empty return,
    // which means no warning for that state.
    switch (report.state) {
    case BeamReport::State::ReferencingWheel:
        return FailureTexts::tr(
            "Der Laserstrahl ist möglicherweise nicht blockiert: der Filter im Strahl ist unbekannt, eine "
            "Referenzfahrt des Filterrads soll ihn blockieren.");
    case BeamReport::State::MayBeOpen:
        // byStop picks the wording, a failed Stop or a general may-be-open warning, and both end
        // with the cause clause.
        return (report.byStop ? FailureTexts::tr("Stopp konnte den Laserstrahl nicht sicher blockieren: %1.")
                              : FailureTexts::tr("Der Laserstrahl ist möglicherweise nicht blockiert: %1."))
            .arg(beamNotBlockedCause(report.cause));
    case BeamReport::State::ChosenByHand:
        // A negative density gives the by-hand text without a filter value.
        if (report.density < 0)
            return FailureTexts::tr("Der Laserstrahl ist möglicherweise nicht blockiert: das Filterrad wird von Hand bewegt.");
        // The density is printed with one decimal, so 2 becomes 2.0.
        return FailureTexts::tr("Der Laserstrahl ist nicht blockiert: Filter ND %1 von Hand gewählt.")
            .arg(report.density, 0, 'f', 1);
    case BeamReport::State::Blocking:
        // A wait names what the blocking waits for; with no wait, a text comes only when openSaid
        // is set.
        switch (report.wait) {
        case BeamBlocker::Wait::Motion:
            return FailureTexts::tr(
                "Der Laserstrahl ist möglicherweise nicht blockiert: das Gerät wartet auf das Ende einer Bewegung "
                "und blockiert ihn dann.");
        case BeamBlocker::Wait::ProgramSlot:
            return FailureTexts::tr(
                "Der Laserstrahl ist möglicherweise nicht blockiert: das Gerät wartet auf das Ende eines Programms "
                "der Motorcontroller-Karte und blockiert ihn dann.");
        case BeamBlocker::Wait::Nothing:
            break;
        }
        if (report.openSaid)
            return FailureTexts::tr("Der Laserstrahl ist möglicherweise nicht blockiert: das Gerät blockiert ihn gerade.");
        break;
    case BeamReport::State::Overdue:
        return FailureTexts::tr(
            "Der Laserstrahl ist möglicherweise nicht blockiert: die Belichtung hat nicht rechtzeitig geendet.");
    case BeamReport::State::Opening:
        if (report.openSaid)
            return FailureTexts::tr(
                "Der Laserstrahl ist möglicherweise nicht blockiert: der gewählte Filter kommt für eine Aufnahme "
                "in den Strahl, die noch nicht läuft.");
        break;
    // These states produce no warning.
    case BeamReport::State::Untouched:
    case BeamReport::State::Blocked:
    case BeamReport::State::InUse:
        break;
    }
    return QString();
}

QString beamBlockedNews(const BeamReport &before, const BeamReport &now)
{
    // News comes only on reaching Blocked, and only after a state that had warned. After
    // ReferencingWheel it names the reference run; after MayBeOpen, or with openSaid, it just
    // reports the block. Any other way into Blocked stays silent.
    if (now.state != BeamReport::State::Blocked)
        return QString();
    if (before.state == BeamReport::State::ReferencingWheel)
        return FailureTexts::tr(
            "Der Filter im Strahl war unbekannt: die Referenzfahrt des Filterrads hat den Laserstrahl "
            "blockiert.");
    if (before.state == BeamReport::State::MayBeOpen || before.openSaid)
        return FailureTexts::tr("Der Laserstrahl ist jetzt blockiert.");
    return QString();
}

QString referencingLockText()
{
    return FailureTexts::tr(
        "Die Motoren konnten nicht referenziert werden. Bitte jede Achse im Dialog \"Erweiterte "
        "Motorsteuerung\" referenzieren (Init bzw. Aus); bis dahin sind die Betriebsarten gesperrt.");
}

QString referencingMadeGoodText()
{
    return FailureTexts::tr("Alle Achsen sind referenziert, die Betriebsarten sind wieder frei.");
}

QString unfinishedAxesText(const QVector<int> &axes)
{
    QStringList names;
    for (int axis : axes) {
        // Axes 1 to 4 get their part names; any other axis is named only by its number, so 7 gives
        // Achse 7.
        switch (axis) {
        case 1:
            names << FailureTexts::tr("Achse 1 (Strahlteiler)");
            break;
        case 2:
            names << FailureTexts::tr("Achse 2 (Kalibrierlampe)");
            break;
        case 3:
            names << FailureTexts::tr("Achse 3 (Filterrad)");
            break;
        case 4:
            names << FailureTexts::tr("Achse 4 (Objektivrevolver)");
            break;
        default:
            names << FailureTexts::tr("Achse %1").arg(axis);
        }
    }
    // An empty list gives a text about the stopped program that names no axes.
    if (names.isEmpty())
        return FailureTexts::tr(
            "Ein Programm der Motorcontroller-Karte hat nicht rechtzeitig geendet und wurde angehalten.");
    // Names are joined by commas, so axes {3, 4} list the filter wheel and then the revolver.
    return FailureTexts::tr(
               "Nicht rechtzeitig am Ziel: %1. Das Programm der Motorcontroller-Karte wurde angehalten, die Position "
               "ist unbekannt.")
        .arg(names.join(QStringLiteral(", ")));
}

QString wheelUseText(RamanSpectrometerDevice::WheelUse use)
{
    switch (use) {
    // Free has no text; each other use names what holds the wheel.
    case RamanSpectrometerDevice::WheelUse::Free:
        break;
    case RamanSpectrometerDevice::WheelUse::Stopping:
        return FailureTexts::tr("Stopp blockiert gerade den Laserstrahl");
    case RamanSpectrometerDevice::WheelUse::Blocking:
        return FailureTexts::tr("das Gerät blockiert gerade den Laserstrahl");
    case RamanSpectrometerDevice::WheelUse::Switching:
        return FailureTexts::tr("ein Moduswechsel bewegt gerade das Filterrad");
    case RamanSpectrometerDevice::WheelUse::Referencing:
        return FailureTexts::tr("die Motoren werden gerade referenziert");
    case RamanSpectrometerDevice::WheelUse::ByHand:
        return FailureTexts::tr("das Filterrad wird gerade von Hand bewegt");
    case RamanSpectrometerDevice::WheelUse::Turning:
        return FailureTexts::tr("das Filterrad dreht sich noch");
    case RamanSpectrometerDevice::WheelUse::Exposing:
        return FailureTexts::tr("eine Belichtung läuft mit dem Filter im Strahl");
    case RamanSpectrometerDevice::WheelUse::Previewing:
        return FailureTexts::tr("eine Vorschau läuft mit dem Filter im Strahl");
    case RamanSpectrometerDevice::WheelUse::ProgramRunning:
        // ProgramRunning shares its clause with programRunningText, so both read the same.
        return programRunningText();
    case RamanSpectrometerDevice::WheelUse::NoCard:
        return FailureTexts::tr("die Motorcontroller-Karte ist nicht verbunden");
    }
    return QString();
}

QString wheelRefusalText(RamanSpectrometerDevice::WheelUse use)
{
    // A free wheel gives no refusal; any other use is wrapped as a refused wheel command.
    if (use == RamanSpectrometerDevice::WheelUse::Free)
        return QString();
    return wheelCommandRefusedText(wheelUseText(use));
}

QString wheelCommandRefusedText(const QString &reason)
{
    return FailureTexts::tr("Befehl an das Filterrad abgelehnt: %1.").arg(reason);
}

QString programRunningText()
{
    return FailureTexts::tr("ein Programm der Motorcontroller-Karte läuft noch");
}

QString modeRefusedText(RamanSpectrometerDevice::OperationMode requested, const QString &reason)
{
    // %1 takes the mode title and %2 the reason; a mode without a title leaves the quotes empty.
    return FailureTexts::tr("Modus \"%1\" nicht gewählt: %2.").arg(modeTitle(requested), reason);
}

QString modePostponedText(RamanSpectrometerDevice::OperationMode requested)
{
    return FailureTexts::tr("Modus \"%1\" folgt, sobald die laufenden Bewegungen geendet haben.")
        .arg(modeTitle(requested));
}

QString modeRefusalReason(const RamanSpectrometerDevice &device)
{
    // The checks run in a fixed order and the first that holds gives the reason: connection,
    // referencing, lock, wheel, mode, revolver, then general busy. An empty result means nothing
    // refuses. When the device is not connected, all its connection problems are joined by
    // semicolons.
    if (!device.isConnected())
        return device.connectionProblems().join(QStringLiteral("; "));
    if (device.isReferencing())
        return wheelUseText(RamanSpectrometerDevice::WheelUse::Referencing);
    if (device.isLockedAfterReferencing())
        return FailureTexts::tr("die Motoren sind nicht referenziert");
    // A busy wheel is never free: its use names who turns it.
    const RamanSpectrometerDevice::WheelUse use = device.wheelUse();
    // A busy wheel in another use, such as Exposing, still reports that use.
    if (use == RamanSpectrometerDevice::WheelUse::ByHand || use == RamanSpectrometerDevice::WheelUse::Turning
        || device.filterWheel()->isBusy())
        return wheelUseText(use);
    // Only a transition or a running acquisition refuses here; other modes go on to the revolver
    // check.
    switch (device.currentMode()) {
    case RamanSpectrometerDevice::ModeInTransition:
        return FailureTexts::tr("ein Moduswechsel läuft noch");
    case RamanSpectrometerDevice::ModeAcquisitionActive:
        return FailureTexts::tr("eine Aufnahme läuft");
    default:
        break;
    }
    if (device.objectiveRevolver()->isBusy())
        return FailureTexts::tr("der Objektivrevolver bewegt sich noch");
    if (device.isBusy())
        return FailureTexts::tr("das Gerät ist beschäftigt");
    return QString();
}

QString modeEndedText(RamanSpectrometerDevice::OperationMode mode, const QString &reason)
{
    return FailureTexts::tr("Modus \"%1\" beendet: %2.").arg(modeTitle(mode), reason);
}

QString activationRefusedReason(const QString &refusal)
{
    // The refusal follows a comma, so it reads as a clause of the sentence.
    return FailureTexts::tr("er konnte nicht gestartet werden, %1").arg(refusal);
}

QString silentCameraReason()
{
    return FailureTexts::tr("die Spektralkamera antwortet nicht");
}

QString lateExposureKeptText(int location, bool replaced)
{
    // replaced chooses between the late exposure taking the place of the location's earlier one
    // and being added to it; the location is inserted as a number.
    if (replaced)
        return FailureTexts::tr("Die Belichtung kam verspätet, nachdem die Spektralkamera nicht geantwortet hatte, "
                                "und ersetzt die bisherige Belichtung von Messpunkt Nr. %1.")
            .arg(location);
    return FailureTexts::tr("Die Belichtung kam verspätet, nachdem die Spektralkamera nicht geantwortet hatte, und "
                            "wurde in Messpunkt Nr. %1 übernommen.")
        .arg(location);
}

QString returnFailedReason(const QString &refusal)
{
    // An empty refusal leaves out the trailing clause, so no dangling comma is left.
    if (refusal.isEmpty())
        return FailureTexts::tr("die Rückkehr nach der Belichtung ist fehlgeschlagen");
    return FailureTexts::tr("die Rückkehr nach der Belichtung ist fehlgeschlagen, %1").arg(refusal);
}

QString switchFailedText(RamanSpectrometerDevice::OperationMode requested)
{
    return FailureTexts::tr("Wechsel in den Modus \"%1\" fehlgeschlagen.").arg(modeTitle(requested));
}

QString modeEndedWithoutCameraText(RamanSpectrometerDevice::OperationMode mode, bool spectralLost, bool imagingLost)
{
    // Either loss, or both joined by a semicolon; with neither, the reason is empty.
    QStringList causes;
    if (spectralLost)
        causes << FailureTexts::tr("die Spektralkamera ist nicht mehr verbunden");
    if (imagingLost)
        causes << FailureTexts::tr("die Bildgebungskamera ist nicht mehr verbunden");
    return modeEndedText(mode, causes.join(QStringLiteral("; ")));
}

QString modeEndedWithoutCardText(RamanSpectrometerDevice::OperationMode mode)
{
    // Reuses the mode-ended frame with a fixed card-loss reason.
    return modeEndedText(mode, FailureTexts::tr("die Verbindung zur Motorcontroller-Karte war unterbrochen, die "
                                                "Achsen werden neu referenziert"));
}

QString cardLinkLostText()
{
    return FailureTexts::tr(
        "Die Verbindung zur Motorcontroller-Karte war unterbrochen, die Achsen werden neu referenziert.");
}

QString failedSwitchText(RamanSpectrometerDevice::OperationMode requested, const SwitchFailure &failure)
{
    QStringList causes;
    // The causes add up: cardAway together with filterUnknown gives two clauses joined by a
    // semicolon.
    if (failure.cardAway)
        causes << FailureTexts::tr("die Motorcontroller-Karte ist nicht verbunden");
    if (failure.splitterUnknown)
        causes << FailureTexts::tr("die Position des Strahlteilers ist unbekannt, eine Referenzfahrt ist nötig");
    if (failure.filterUnknown)
        causes << FailureTexts::tr("der Filter im Strahl ist unbekannt, eine Referenzfahrt ist nötig");
    // When no cause flag is set, a generic motion cause is used.
    if (causes.isEmpty())
        causes << FailureTexts::tr("Strahlteiler oder Filterrad haben die Bewegung verweigert oder nicht beendet");
    return FailureTexts::tr("Wechsel in den Modus \"%1\" fehlgeschlagen: %2.")
        .arg(modeTitle(requested), causes.join(QStringLiteral("; ")));
}

QString exposureFailureText(ExposureFailure failure)
{
    // Disturbed, like any unlisted value, gets the text after the switch.
    switch (failure) {
    case ExposureFailure::RefusedWhileMoving:
        return FailureTexts::tr(
            "Die Belichtung wurde nicht gestartet: eine Achse des Instruments bewegt sich noch. Bitte nach "
            "dem Ende der Bewegung erneut starten.");
    case ExposureFailure::Failed:
        return FailureTexts::tr("Die Belichtung ist fehlgeschlagen oder wurde nicht rechtzeitig geliefert.");
    case ExposureFailure::Aborted:
        return FailureTexts::tr("Die Belichtung wurde abgebrochen.");
    case ExposureFailure::Stopped:
        return FailureTexts::tr("Die Belichtung wurde gestoppt und wird nicht gespeichert.");
    case ExposureFailure::Disturbed:
        break;
    }
    return FailureTexts::tr(
        "Die Belichtung ist fehlgeschlagen: das Instrument wurde während der Belichtung neu verbunden oder "
        "bewegt, oder eine Lampe wurde geschaltet. Sie wird nicht gespeichert.");
}
