#pragma once

class QMainWindow;
class RamanSpectrometerDevice;

// Closing's last request to the device: blocks the beam as Stop does, or
// joins the Stop under way, and waits for the answer at most one motion
// time-out and a second, saying in the window's status bar that it does
// (the window keeps painting, user input waits).
// When the beam is not confirmed blocked, a box tells the user why before
// anything else happens, unless this run never moved the filter wheel (no
// card all along). True when it is blocked.
bool blockBeamForClosing(QMainWindow *window, RamanSpectrometerDevice *device, double chosenDensity);
