#pragma once

#include <QDate>
#include <QString>

class SaveData;

// "<first application-data location>/backups/"; empty when there is no
// application-data location.
QString backupBasePath();

// The day whose folders take new backups and lose removed ones: today by the
// clock, or the day fixed by setBackupDate (an invalid date gives the clock
// back). A fixed day keeps a backup and its check on one day across midnight.
QDate backupDate();
void setBackupDate(const QDate &date);

// A fresh path for the backup of the folder name in parentFolder: name +
// "-backup" + a random number in the overwritten backups of the backup day,
// which are created when missing; empty when they cannot be made.
QString newOverwrittenBackupPath(const QString &parentFolder, const QString &name);

enum class BackupMove { Renamed, Copied, Failed };

// Puts the folder at backup: renamed when the system allows, otherwise
// (another drive) copied under a hidden temporary name beside backup and
// renamed to backup once complete; folder itself is then left in place.
// Failed leaves folder as it was and nothing at backup.
BackupMove moveToBackup(const QString &folder, const QString &backup);

// How many backups could not be written since the start (their folder could
// not be made or the old data could not be put there); any thread.
quint64 failedBackups();

// How many old folders were copied into the backups since the start because
// they lie on another file system than the backups, where no file can be
// shared with them; any thread. The first one is logged.
quint64 backupCopiesAcrossFileSystems();

// The warning of a store that failed: one that failed while failedBackups()
// grew past failedBefore names the backups' folder, which lacks room or
// rights, rather than the measurement's.
QString storeFailureText(quint64 failedBefore);

// Removes the unsaved backups that a killed removal left in folder (one day
// of the unsaved backups) under the names the backup lists ignore.
void finishBackupRemovalsIn(const QString &folder);

// The folder of today's unsaved backup of data, for a store to target to
// take files from, once no backup of it is being written; empty when target
// is that folder or there are no backups.
QString unsavedBackupToShare(const SaveData &data, const QString &target);
