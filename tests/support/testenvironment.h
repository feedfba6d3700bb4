#pragma once

#include <QString>

// Isolates a test program: HOME and the XDG folders in settingsFolder (so
// that nothing the test or a program it starts writes outlives the test or
// reaches the user's own files), standard paths in test mode, its own
// organisation and application names, settings in INI format under
// settingsFolder, one locale whatever the user's, and logging rules that keep
// the output readable.
void isolateTestEnvironment(const QString &applicationName, const QString &settingsFolder);
