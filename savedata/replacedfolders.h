#pragma once

#include "folderretirement.h"
#include "folderversion.h"
#include "storenotice.h"
#include "usercopies.h"
#include "userfiles.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class SaveData;

// The folders a store of a measurement replaces, which go to the overwritten
// backups: the folder of the target name, and the folder the measurement was
// last stored to or loaded from under another name in the same parent (the
// specimen was renamed), so that one folder of it remains. The user's files
// go into the new folder as they are: those of the measurement's own folder
// with the point they lie beside there, those of another folder of the
// target name at its top only; the backups keep copies of their own.
class ReplacedFolders
{
public:
    // For a store of data to target; data knew the folder at its path() at
    // version known (or not at all); wholeMeasurement when the store writes
    // every location.
    ReplacedFolders(const SaveData &data, const FolderVersion &known, const QString &target, bool wholeMeasurement);

    // Marks the folder of a renamed measurement for its move to the backups
    // once the new folder, now staging, is in place (see RetirementMark).
    void markRetirement(const QString &staging);
    // Carries the user's files into staging; sectorFolders has, per
    // location, n of its new "Location<n>", 0 for none.
    void carryUserFiles(const QString &staging, const QVector<int> &sectorFolders);
    // Once the new folder is in place and the old one of the target name at
    // targetBackup (empty for none): moves a renamed folder to the backups,
    // gives the backups their own copies of the user's files and says what
    // went there that the new folder does not hold.
    StoreNotice finish(const QString &targetBackup);

private:
    const SaveData &m_data;
    QString m_target;
    QString m_own;            // the measurement's folder replaced, empty for none
    bool m_renamed = false;   // m_own is not m_target
    bool m_ownChanged = false; // m_own is another version than the one the value knew
    quint64 m_newFolder = 0;  // the inode number of the new folder
    CarriedUserFiles m_ownFiles;    // the user's files of m_own
    CarriedUserFiles m_targetFiles; // those of another folder at m_target
    UserFileCopies m_ownCopies;     // the backups' copies of m_own's
    UserFileCopies m_targetCopies;
    std::optional<RetirementMark> m_retirementMark;
};
