/*
 * Decides which existing folders a store of a measurement replaces and moves the user's files from
 * them into the new folder. The constructor settles the measurement's own folder: the target
 * itself, or, for a renamed specimen, its earlier folder in the same parent. It also records
 * whether that folder changed since data knew it. carryUserFiles() copies the user's files into
 * staging and records them with the backups' copies. finish() uses those records after the swap:
 * it moves a renamed folder to the backups, separates the copies and builds the notice.
 */
#include "replacedfolders.h"

#include "foldermanifest.h"
#include "folderswap.h"
#include "logcategories.h"
#include "savedata.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Only the metadata is loaded. A folder that fails to load does not count as holding the
// measurement.
bool holdsMeasurement(const QString &folder, const QString &uniqueIdent)
{
    SaveData onDisk;
    return onDisk.load(folder, SaveData::PartMetadata) && onDisk.metadata().unique_ident == uniqueIdent;
}

QStringList below(const QString &folder, const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << folder + QLatin1Char('/') + path;
    return result;
}

// n of the new "Location<n>" (sectorFolders, per location of data) for each
// location folder "Location<k>" of folder by the point it holds: the one
// whose content the folder's manifest names for it, while its files are as
// stored, and where folder is the version data knew, the one data last
// stored there or read from there. None for a point the new folder lacks.
QHash<int, int> newLocations(const SaveData &data, const QString &folder, bool knownVersion,
                             const QVector<int> &sectorFolders)
{
    QHash<int, int> locations;
    QSet<int> taken;
    // The first pairing for an on-disk folder and for a new number is kept, so the manifest's
    // pairings below take precedence over those of the known version. Zero or negative numbers are
    // skipped.
    const auto put = [&](int onDisk, int index) {
        const int number = sectorFolders.value(index);
        if (onDisk > 0 && number > 0 && !locations.contains(onDisk) && !taken.contains(number)) {
            locations.insert(onDisk, number);
            taken.insert(number);
        }
    };
    if (const std::optional<StoredFolder> stored = readStoreManifest(folder)) {
        for (int index = 0; index < sectorFolders.size(); ++index) {
            // A revision that the manifest does not list gives 0 and is skipped.
            const int onDisk = stored->locations.value(data.sectorRevision(index));
            if (onDisk > 0 && locationAsStored(folder, *stored, onDisk))
                put(onDisk, index);
        }
    }
    if (knownVersion) {
        for (int index = 0; index < sectorFolders.size(); ++index)
            put(data.sectorFolderNumber(index), index);
    }
    return locations;
}

} // namespace

ReplacedFolders::ReplacedFolders(const SaveData &data, const FolderVersion &known, const QString &target,
                                 bool wholeMeasurement)
    : m_data(data)
    , m_target(target)
{
    const QString path = data.path();
    // A measurement that was never stored has no folder of its own; only a folder at the target is
    // handled.
    if (path.isEmpty())
        return;
    if (path != target) {
        // Another folder counts only for a store of every location, in the same parent folder, and
        // when it holds this unique_ident. Otherwise m_own stays empty and that folder is left
        // alone.
        if (!wholeMeasurement || QFileInfo(path).path() != QFileInfo(target).path()
            || !holdsMeasurement(path, data.metadata().unique_ident))
            return;
        m_renamed = true;
    }
    m_own = path;
    const FolderVersion now(path);
    // Without a known version the folder never counts as changed. A change to the manifest alone
    // is logged but not treated as a change.
    m_ownChanged = known.isKnown() && now != known;
    if (known.isKnown() && !m_ownChanged && !now.sameManifest(known))
        qCInfo(lcDataIo) << "the store manifest of" << path
                         << "was changed or removed; the measurement's files were not";
}

void ReplacedFolders::markRetirement(const QString &staging)
{
    if (m_renamed)
        m_retirementMark.emplace(m_own, staging);
}

void ReplacedFolders::carryUserFiles(const QString &staging, const QVector<int> &sectorFolders)
{
    m_newFolder = inodeOf(staging);
    if (!m_own.isEmpty() && QFileInfo::exists(m_own)) {
        m_ownCopies = UserFileCopies::readFor(m_own);
        // Location numbers data remembers are trusted only while the folder is still the version
        // data knew.
        m_ownFiles = ::carryUserFiles(m_own, staging, newLocations(m_data, m_own, !m_ownChanged, sectorFolders));
    }
    if (m_own != m_target && QFileInfo::exists(m_target)) {
        m_targetCopies = UserFileCopies::readFor(m_target);
        // The empty location mapping means that only the files at the top of another folder at the
        // target are carried.
        m_targetFiles = ::carryUserFiles(m_target, staging, {});
    }
}

StoreNotice ReplacedFolders::finish(const QString &targetBackup)
{
    // When the own folder is the target, its old contents now lie at targetBackup.
    QString ownNow = m_own == m_target ? targetBackup : QString();
    if (m_renamed) {
        // An empty result means the move failed. The user-file list below then names paths in the
        // folder that stays.
        ownNow = moveToOverwrittenBackups(m_own);
        if (ownNow.isEmpty())
            qCWarning(lcDataIo) << "the earlier folder of the measurement stays beside the new one:" << m_own;
        // The mark is dropped once the move is attempted, whatever its outcome.
        m_retirementMark.reset();
    }
    UserFileCopies copies;
    if (!ownNow.isEmpty())
        m_ownCopies.separate(ownNow, m_ownFiles.files, m_target, &copies);
    if (m_own != m_target && !targetBackup.isEmpty())
        m_targetCopies.separate(targetBackup, m_targetFiles.files, m_target, &copies);
    // The record is written only while the target is still the folder built in staging, compared
    // by inode number.
    if (inodeOf(m_target) == m_newFolder && !copies.writeFor(m_target))
        qCWarning(lcDataIo) << "failed to write the record of the backups' copies of the user's files in" << m_target;
    StoreNotice notice;
    // Files that were not carried are listed where they lie now: in the backup if the own folder
    // was moved, otherwise in place.
    notice.userFiles = below(ownNow.isEmpty() ? m_own : ownNow, m_ownFiles.notCarried)
                       + below(targetBackup, m_targetFiles.notCarried);
    // otherVersion is set only when the replaced folder differed from the version data knew and
    // reached the backups.
    if (m_ownChanged && !ownNow.isEmpty())
        notice.otherVersion = ownNow;
    return notice;
}
