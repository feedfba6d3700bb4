#pragma once

#include <QString>

// text with every character that cannot stand in a folder or file name
// (path separators, characters Windows refuses, control characters) and
// every ".." replaced by "_", so that it cannot lead out of a folder.
QString safeNamePart(const QString &text);

// True when name, appended to a folder path after "/", denotes an entry
// directly inside that folder: not empty, not ".", no path separator, no
// drive colon and no "..".
bool staysInFolder(const QString &name);

// The parent folder and the name of folder, also for a folder directly under
// a filesystem root or drive ("/M" gives "/" and "M").
struct FolderLocation
{
    QString parent;
    QString name;
};
FolderLocation splitFolderPath(const QString &folder);
