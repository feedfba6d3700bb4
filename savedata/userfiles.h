#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// What carryUserFiles() did with the user's files of a folder.
struct CarriedUserFiles
{
    // The regular files that the new folder got: path below the old folder
    // -> path below the new one.
    QVector<QPair<QString, QString>> files;
    // The paths below the old folder of the user's files (or folders that
    // could not be read) that the new folder does not get.
    QStringList notCarried;
};

// Carries the entries of the measurement folder old that no store wrote (a
// user's notes, photos, a report saved into it) into the new folder staging,
// under the same names: those of the folder itself, and those of each
// location folder "Location<k>" into "Location<locations[k]>". A file the
// store did not write is the user's whatever its name: the store's are those
// that the manifest of the store that wrote old lists, or, in a folder
// without one, those with the store's names. Files are hard links where the
// file system allows, otherwise copies with the user's permissions and
// times; folders are made anew with the user's permissions. A file for which
// staging already holds an entry, the files of a location without a new
// folder and whatever cannot be read or put there stay in old.
CarriedUserFiles carryUserFiles(const QString &old, const QString &staging, const QHash<int, int> &locations);
