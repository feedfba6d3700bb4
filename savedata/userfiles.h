#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Carries the entries of the measurement folder old that no store wrote (a
// user's notes, photos, a report saved into it) into the new folder staging,
// under the same names: those of the folder itself, and those of each
// location folder "Location<k>" into "Location<locations[k]>". Files are
// hard links where the file system allows, copies otherwise; folders are
// made anew. An entry that staging already holds (taken with its location)
// stays as it is. Returns the paths below old of the user's files that
// staging does not get: those of a location without a new folder, and any
// that could not be carried.
QStringList carryUserFiles(const QString &old, const QString &staging, const QHash<int, int> &locations);
