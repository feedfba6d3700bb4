#pragma once

#include <QString>
#include <QStringList>

struct HardwareDescription;

// Passes the filter rules of the file at path to the logging categories, or
// keeps their defaults when it does not open; logs which.
void loadLoggingRules(const QString &path);

// Title and plain text of the box that says the device cannot connect for
// lack of a hardware description: for the setting's path, the description
// the device loaded from it and the bad fields it found there, one a line.
// An empty text when the description loaded.
QString hardwareConfigurationTitle();
QString hardwareConfigurationWarning(const QString &path, const HardwareDescription &loaded,
                                     const QStringList &problems = {});
