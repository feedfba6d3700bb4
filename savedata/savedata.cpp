/*
 * Holds one measurement's locations beside two per-location vectors, the number of the folder each
 * location lies in and a revision number for its content, and every step that adds, removes or
 * reorders locations changes all three together, so that one index names the same location in
 * each. Each update of a location, and each non-const access to one, draws a fresh revision from a
 * process-wide counter, while metadata edits only set the modified flag. Deleting the folder on
 * disk first checks that it still loads as this measurement and holds no other measurement.
 */
#include "savedata.h"

#include "foldernames.h"
#include "logcategories.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Unique across processes, so that a folder's manifest can name the content
// of its locations for any program that loads or stores it.
quint64 newRevision()
{
    // The start is a random value shifted below 2^56, which leaves room for many increments before
    // a wrap; being atomic, concurrent callers in one process never receive the same number.
    static std::atomic<quint64> last{QRandomGenerator::system()->generate64() >> 8};
    return ++last;
}

} // namespace

SaveData::SaveData()
{
    // Without braces the text begins with 8 hex digits, a dash and 4 more, the 13 characters that
    // defaultName() takes.
    m_metadata.unique_ident = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

SaveDataSector *SaveData::sector(int index)
{
    if (index < 0 || index >= m_sectors.size())
        return nullptr;
    // The revision changes before the pointer is returned, because the caller may change the
    // location through it; a call that only reads still counts as a change.
    m_sectorRevisions[index] = newRevision();
    return &m_sectors[index];
}

const SaveDataSector *SaveData::sector(int index) const
{
    return index >= 0 && index < m_sectors.size() ? &m_sectors.at(index) : nullptr;
}

const QVector<SaveDataSector> &SaveData::sectors() const
{
    return m_sectors;
}

SaveDataSector &SaveData::currentSector()
{
    Q_ASSERT(m_currentSectorIndex >= 0 && m_currentSectorIndex < m_sectors.size());
    m_sectorRevisions[m_currentSectorIndex] = newRevision();
    return m_sectors[m_currentSectorIndex];
}

const SaveDataSector &SaveData::constCurrentSector() const
{
    Q_ASSERT(m_currentSectorIndex >= 0 && m_currentSectorIndex < m_sectors.size());
    return m_sectors.at(m_currentSectorIndex);
}

int SaveData::currentSectorIndex() const
{
    return m_currentSectorIndex;
}

void SaveData::setCurrentSectorIndex(int index)
{
    if (index >= 0 && index < m_sectors.size())
        m_currentSectorIndex = index;
}

const SaveDataMetadata &SaveData::metadata() const
{
    return m_metadata;
}

SaveDataMetadata *SaveData::mutableMetadata()
{
    m_modified = true;
    return &m_metadata;
}

void SaveData::setMetadata(const SaveDataMetadata &metadata)
{
    qCDebug(lcDataIo) << "update_current metadata" << metadata.owner;
    m_modified = true;
    m_metadata = metadata;
}

QString SaveData::path() const
{
    return m_path;
}

bool SaveData::isModified() const
{
    return m_modified;
}

unsigned int SaveData::loadedParts() const
{
    return m_loadedParts;
}

void SaveData::addSector()
{
    // With end equal to the size, every empty location is dropped, wherever it lies.
    removeEmptySectors(m_sectors.size());
    appendSector();
}

void SaveData::appendSector()
{
    m_sectors.append(SaveDataSector());
    // Folder number 0 means no folder holds the new location yet, so sectorFolderPath() is empty
    // for it.
    m_sectorFolders.append(0);
    m_sectorRevisions.append(newRevision());
    m_currentSectorIndex = m_sectors.size() - 1;
}

void SaveData::removeEmptySectors(int end)
{
    int kept = 0;
    // A stable compaction in place: with [A, empty, B] and end 3, B moves to index 1 and the three
    // vectors are cut to 2 entries.
    for (int index = 0; index < m_sectors.size(); ++index) {
        if (index < end && m_sectors.at(index).isEmpty())
            continue;
        if (kept != index) {
            m_sectors[kept] = std::move(m_sectors[index]);
            m_sectorFolders[kept] = m_sectorFolders.at(index);
            m_sectorRevisions[kept] = m_sectorRevisions.at(index);
        }
        ++kept;
    }
    m_sectors.resize(kept);
    m_sectorFolders.resize(kept);
    m_sectorRevisions.resize(kept);
}

void SaveData::updateCurrentSector(const SaveDataSector &sector)
{
    m_modified = true;
    if (m_currentSectorIndex < 0 || m_currentSectorIndex >= m_sectors.size()) {
        qCWarning(lcDataIo) << "sectors list is empty -- not updating anything";
        return;
    }
    m_sectors[m_currentSectorIndex] = sector;
    m_sectorRevisions[m_currentSectorIndex] = newRevision();
}

void SaveData::updateSector(int index, const SaveDataSector &sector)
{
    if (index < 0 || index >= m_sectors.size())
        return;
    m_modified = true;
    m_sectors[index] = sector;
    m_sectorRevisions[index] = newRevision();
}

// Keeps a valid current location while locations remain: removing the
// current first one makes the new first one current.
void SaveData::removeSector(int index)
{
    if (index < 0 || index >= m_sectors.size())
        return;
    // Removing an empty location leaves the flag as it was, since a store would write nothing
    // different.
    m_modified = m_modified || !m_sectors.at(index).isEmpty();
    m_sectors.remove(index);
    m_sectorFolders.remove(index);
    m_sectorRevisions.remove(index);
    // Example: with current 2, removing index 1 or 2 makes 1 current; removing the current index 0
    // gives -1, which the next step turns back to 0 while locations remain.
    if (m_currentSectorIndex >= index)
        --m_currentSectorIndex;
    if (m_currentSectorIndex < 0 && !m_sectors.isEmpty())
        m_currentSectorIndex = 0;
}

bool SaveData::hasUnsavedChanges() const
{
    // Changes count only when a non-empty location exists to be stored.
    return m_modified && nonEmptySectorCount() > 0;
}

int SaveData::nonEmptySectorCount() const
{
    return static_cast<int>(std::count_if(m_sectors.cbegin(), m_sectors.cend(),
                                          [](const SaveDataSector &sector) { return !sector.isEmpty(); }));
}

QStringList SaveData::finalIdentifications() const
{
    QStringList identifications;
    for (const SaveDataSector &sector : m_sectors) {
        const QString &identification = sector.identification_data.mineral_final_identification;
        if (!identifications.contains(identification))
            identifications.append(identification);
    }
    return identifications;
}

QString SaveData::defaultName() const
{
    const QString unspecified = QStringLiteral("unspecified");
    // Example: an empty collection name with id "7" yields "unspecified-7-" plus the identifier
    // prefix, each part passed through safeNamePart().
    const QString collection = m_metadata.collection_name.isEmpty() ? unspecified : m_metadata.collection_name;
    const QString id = m_metadata.collection_id.isEmpty() ? unspecified : m_metadata.collection_id;
    return safeNamePart(collection) + QLatin1Char('-') + safeNamePart(id) + QLatin1Char('-')
           + safeNamePart(m_metadata.unique_ident.left(13));
}

QString SaveData::sectorFolderPath(int index) const
{
    const int folder = sectorFolderNumber(index);
    // Folder 3 gives m_path + "/Location3/"; a number of 0 or below gives an empty string.
    return folder > 0 ? m_path + QStringLiteral("/Location%1/").arg(folder) : QString();
}

int SaveData::sectorFolderNumber(int index) const
{
    // value() yields 0 for an index out of range, and max() maps the negative number of a missing
    // folder to 0.
    return std::max(0, m_sectorFolders.value(index));
}

bool SaveData::sectorFolderMissing(int index) const
{
    // Out of range, value() gives 0, so the result is false.
    return m_sectorFolders.value(index) < 0;
}

quint64 SaveData::sectorRevision(int index) const
{
    return m_sectorRevisions.value(index);
}

bool SaveData::store(const QString &parentFolder, unsigned int sectorIndex, StoreNotice *notice)
{
    return storeToFolder(parentFolder, defaultName(), sectorIndex, notice);
}

namespace {

// True when a folder below folder (at any depth) holds "metadata.json".
bool holdsNestedMeasurement(const QString &folder)
{
    // Hidden and system folders are searched too; symbolic links are not followed, so only folders
    // really below this one are checked.
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (QFileInfo::exists(it.next() + QStringLiteral("/metadata.json")))
            return true;
    }
    return false;
}

} // namespace

bool SaveData::folderHoldsOtherVersion() const
{
    // An unknown version, as after a load without data, never reports a difference.
    return m_folderVersion.isKnown() && !m_path.isEmpty() && QFileInfo::exists(m_path)
           && FolderVersion(m_path) != m_folderVersion;
}

bool SaveData::removeFromDisk()
{
    if (m_path.isEmpty())
        return false;
    // Only the metadata is read into a separate value, enough to compare unique_ident without
    // touching this one.
    SaveData onDisk;
    if (!onDisk.load(m_path, PartMetadata) || onDisk.metadata().unique_ident != m_metadata.unique_ident) {
        qCWarning(lcDataIo) << "Not removing" << m_path << "- it no longer holds this measurement";
        return false;
    }
    if (holdsNestedMeasurement(m_path)) {
        qCWarning(lcDataIo) << "Not removing" << m_path << "- another measurement lies inside it";
        return false;
    }
    if (!QDir(m_path).removeRecursively()) {
        qCWarning(lcDataIo) << "Removing" << m_path << "failed";
        return false;
    }
    // No location has a folder any more, so every sectorFolderPath() is empty, while path() stays
    // as it was.
    m_sectorFolders.fill(0);
    return true;
}
