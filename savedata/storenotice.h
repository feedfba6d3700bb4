#pragma once

#include <QString>
#include <QStringList>

// What a successful store has to tell its caller: what of the folders it
// replaced went to the backups without being in the new folder.
struct StoreNotice
{
    // The files of the user (not written by a store) that the new folder
    // does not hold, where they are now: those of a location that is gone.
    QStringList userFiles;
    // Where the folder went that another program had stored or changed
    // since this value was last loaded from or stored to it; empty when
    // the folder was as this value left it.
    QString otherVersion;
    // The backups' folder, when this store was the first of the process that
    // copied an old folder there because the backups lie on another file
    // system (where they share no file with the measurement); else empty.
    QString backupsOnOtherFileSystem;

    bool isEmpty() const
    {
        return userFiles.isEmpty() && otherVersion.isEmpty() && backupsOnOtherFileSystem.isEmpty();
    }
};
