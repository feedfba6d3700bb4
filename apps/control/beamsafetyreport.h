#pragma once

#include "beamblocker.h"

#include <QString>
#include <QVector>

class QMainWindow;
class RamanSpectrometerDevice;

// Why the beam blocker left the beam unblocked, as the window tells it.
QString beamNotBlockedCause(BeamBlocker::Cause cause);

// A card program given up and stopped: which axes did not finish.
QString unfinishedAxesText(const QVector<int> &axes);

// Closing's last request to the device: blocks the beam as Stop does and
// waits for the answer as long as Stop may take, saying in the window's
// status bar that it does (the window keeps painting, user input waits).
// When the beam is not confirmed blocked, a box tells the user why before
// anything else happens, unless this run never moved the filter wheel (no
// card all along). True when it is blocked.
bool blockBeamForClosing(QMainWindow *window, RamanSpectrometerDevice *device, double chosenDensity);
