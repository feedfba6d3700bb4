#pragma once

#include "beamreport.h"
#include "ramanspectrometerdevice.h"

#include <QString>
#include <QVector>

// The texts Orvex's windows show about failures and the laser beam, each
// made from the values that describe it.

QString modeTitle(RamanSpectrometerDevice::OperationMode mode);

// Why the beam blocker left the beam unblocked.
QString beamNotBlockedCause(BeamBlocker::Cause cause);
// What the device says of the beam; empty when all is as it should be.
QString beamReportText(const BeamReport &report);
// The news when a beam said to be possibly open, or with an unknown filter,
// is blocked; empty otherwise.
QString beamBlockedNews(const BeamReport &before, const BeamReport &now);

QString referencingLockText();
QString referencingMadeGoodText();

// A card program given up and stopped: which axes did not finish.
QString unfinishedAxesText(const QVector<int> &axes);

// Who moves the wheel; empty when it is free.
QString wheelUseText(RamanSpectrometerDevice::WheelUse use);
// What moves the wheel that a wheel command would disturb.
QString wheelRefusalText(RamanSpectrometerDevice::WheelUse use);
QString wheelCommandRefusedText(const QString &reason);
// A command that needs the card's program slot meets a running program.
QString programRunningText();

// Why the device cannot take a mode request now; empty when it can.
QString modeRefusalReason(const RamanSpectrometerDevice &device);
QString modeRefusedText(RamanSpectrometerDevice::OperationMode requested, const QString &reason);
// A request that waits for the device's motions already under way.
QString modePostponedText(RamanSpectrometerDevice::OperationMode requested);

// The device left a mode that could not go on, and why.
QString modeEndedText(RamanSpectrometerDevice::OperationMode mode, const QString &reason);
// Reasons for modeEndedText: the window's start of a reached mode's
// acquisition, or its return after an exposure, was refused or failed; the
// spectral camera did not answer in time.
QString activationRefusedReason(const QString &refusal);
QString returnFailedReason(const QString &refusal);
QString silentCameraReason();
// The frame of an exposure whose mode ended for a silent camera came after
// all, and went into the location of that number (counted from 1), where it
// replaced the exposure the location held, or not.
QString lateExposureKeptText(int location, bool replaced);
// A failed switch whose causes have all ended since.
QString switchFailedText(RamanSpectrometerDevice::OperationMode requested);
QString modeEndedWithoutCameraText(RamanSpectrometerDevice::OperationMode mode, bool spectralLost, bool imagingLost);
QString modeEndedWithoutCardText(RamanSpectrometerDevice::OperationMode mode);
// The card's link was lost and is back; no mode ended with it.
QString cardLinkLostText();

// What the device's state tells of a switch that failed.
struct SwitchFailure
{
    bool cardAway = false;
    bool splitterUnknown = false;
    bool filterUnknown = false;

    bool operator==(const SwitchFailure &other) const
    {
        return cardAway == other.cardAway && splitterUnknown == other.splitterUnknown
               && filterUnknown == other.filterUnknown;
    }
    bool hasCause() const { return cardAway || splitterUnknown || filterUnknown; }
    // The causes of this failure that still hold in now.
    SwitchFailure stillHolding(const SwitchFailure &now) const
    {
        return {cardAway && now.cardAway, splitterUnknown && now.splitterUnknown, filterUnknown && now.filterUnknown};
    }
};
QString failedSwitchText(RamanSpectrometerDevice::OperationMode requested, const SwitchFailure &failure);

enum class ExposureFailure {
    RefusedWhileMoving, // an axis moved at the start
    Failed,             // the camera failed or did not deliver in time
    Aborted,            // the camera's exposure was stopped
    Disturbed,          // the optics or a lamp changed during it
    Stopped,            // the user's Stop ended it
};
QString exposureFailureText(ExposureFailure failure);
