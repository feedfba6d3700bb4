#pragma once

#include <QString>

#include <memory>

class RamanSpectrometerDevice;

// Writes the built-in hardware description into folder and returns its path.
QString writeBuiltInDescription(const QString &folder);

// A device on the simulated instrument (started on first use), connected and
// referenced; null, with a warning, when it does not get there in time.
std::unique_ptr<RamanSpectrometerDevice> startSimulatedDevice(const QString &descriptionPath);
