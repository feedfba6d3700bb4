#pragma once

#include "storedfolders.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

// A store puts the user's files into the new folder as the same files, so
// the folder it replaces, which goes to the backups, holds them too. There
// each of them is then replaced by a read-only copy of its own, so that an
// edit of the user's file reaches no backup. The copy is the previous
// backup's copy (a hard link) while the user's file is unchanged since that
// copy was made, so a file costs a copy only when it is new or changed. The
// backups keep the record of these copies per measurement folder, under
// backupBasePath() + "user-copies/".
class UserFileCopies
{
public:
    // The record of the measurement folder folder; empty when there is none
    // or it cannot be read.
    static UserFileCopies readFor(const QString &folder);
    // Writes it as the record of folder (removes that when it is empty); false on a failure.
    bool writeFor(const QString &folder) const;

    // For each pair of carried (path below backup -> path below live): where
    // the file in backup is still the same file as the one in live, puts a
    // read-only copy of its own in its place, the one this record has for
    // it while that still holds the file as it is, and notes the copy in
    // next under the path below live; a file of its own it makes read-only.
    void separate(const QString &backup, const QVector<QPair<QString, QString>> &carried, const QString &live,
                  UserFileCopies *next) const;

private:
    struct Copy
    {
        StoredFile original; // the user's file when the copy was made
        QString path;        // below backupBasePath()
        StoredFile copy;
    };

    // Puts a read-only copy of the file at path, which has status, at the
    // new path destination: the one recorded for name where it still holds it.
    bool makeCopy(const QString &name, const QString &path, const struct stat &status,
                  const QString &destination) const;

    QHash<QString, Copy> m_copies; // by the path below the measurement folder
};
