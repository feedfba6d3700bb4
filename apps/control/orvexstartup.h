#pragma once

#include <QString>

struct HardwareDescription;

// Passes the filter rules of the file at path to the logging categories, or
// keeps their defaults when it does not open; logs which.
void loadLoggingRules(const QString &path);

// Title and text of the box that says the device cannot connect for lack of a
// hardware description: for the setting's path and the description the
// device loaded from it. An empty text when the description loaded.
QString hardwareConfigurationTitle();
QString hardwareConfigurationWarning(const QString &path, const HardwareDescription &loaded);
