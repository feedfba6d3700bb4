#pragma once

#include "folderretirement.h"
#include "folderversion.h"
#include "storenotice.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class SaveData;

// The folders a store of a measurement replaces, which go to the overwritten
// backups: the folder of the target name, and the folder the measurement was
// last stored to or loaded from under another name in the same parent (the
// specimen was renamed), so that one folder of it remains. The user's files
// go into the new folder: those of the measurement's own folder with their
// locations, those of another folder of the target name at its top only.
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
    // targetBackup (empty for none): moves a renamed folder to the backups
    // and says what went there that the new folder does not hold.
    StoreNotice finish(const QString &targetBackup);

private:
    const SaveData &m_data;
    QString m_target;
    QString m_own;            // the measurement's folder replaced, empty for none
    bool m_renamed = false;   // m_own is not m_target
    bool m_ownChanged = false; // m_own is another version than the one the value knew
    QStringList m_ownLeft;    // the user's files that stay in m_own, below it
    QStringList m_targetLeft; // those that stay in another folder at m_target
    std::optional<RetirementMark> m_retirementMark;
};
