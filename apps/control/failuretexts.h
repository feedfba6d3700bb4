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

// What moves the wheel that a wheel command would disturb.
QString wheelRefusalText(RamanSpectrometerDevice::WheelUse use);

QString modeEndedWithoutCameraText(RamanSpectrometerDevice::OperationMode mode, bool spectralLost, bool imagingLost);

// What the device's state tells of a switch that failed.
struct SwitchFailure
{
    bool cardAway = false;
    bool splitterUnknown = false;
    bool filterUnknown = false;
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
