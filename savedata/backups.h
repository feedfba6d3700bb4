#pragma once

#include <QString>

// "<first application-data location>/backups/"; empty when there is no
// application-data location.
QString backupBasePath();

// Puts the completely written folder staging in place of target. An existing
// target is first moved into today's overwritten backups under name +
// "-backup" + a random number, or copied there and moved aside when it cannot
// be renamed (another drive). Returns false when any step fails: target is
// then as it was, and staging is left for the caller to remove.
bool replaceKeepingBackup(const QString &staging, const QString &target, const QString &name);
