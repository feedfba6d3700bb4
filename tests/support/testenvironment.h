#pragma once

#include <QString>

// Isolates a test program: standard paths in test mode, its own organisation
// and application names, settings in INI format under settingsFolder, and
// logging rules that keep the output readable.
void isolateTestEnvironment(const QString &applicationName, const QString &settingsFolder);
