#pragma once

#include "folderversion.h"
#include "savedatametadata.h"
#include "savedatasector.h"
#include "storenotice.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One measurement of one specimen: its metadata and its measured locations,
// stored as a measurement folder. A plain value, copied freely.
class SaveData
{
public:
    // Bits of the parts argument of load().
    enum Part : unsigned int {
        PartMetadata = 1, // metadata, the JSON of every location, calibration lines (version 7 on)
        PartPictures = 2, // the overview picture and the pictures of every location
        PartData = 4      // spectra and raw sensor frame of every location
    };
    // The sectorIndex of store() and storeToFolder() that stores every measured location.
    static constexpr unsigned int allSectors = ~0u;

    // No locations, default metadata with a new unique_ident.
    SaveData();

    // nullptr when index is out of range. The non-const one counts as a
    // change of the location (see sectorRevision).
    SaveDataSector *sector(int index);
    const SaveDataSector *sector(int index) const;
    const QVector<SaveDataSector> &sectors() const;
    // The caller guarantees that a current location exists. Counts as a
    // change of the location.
    SaveDataSector &currentSector();
    const SaveDataSector &constCurrentSector() const;
    int currentSectorIndex() const;
    // Ignores indexes out of range.
    void setCurrentSectorIndex(int index);

    const SaveDataMetadata &metadata() const;
    // Marks the measurement modified.
    SaveDataMetadata *mutableMetadata();
    void setMetadata(const SaveDataMetadata &metadata);

    // The folder this value was last loaded from or stored to, cleaned.
    QString path() const;
    bool isModified() const;
    unsigned int loadedParts() const;

    // Drops every empty location, appends a new one and makes it current.
    void addSector();
    // Appends an empty location and makes it current, dropping none.
    void appendSector();
    void updateCurrentSector(const SaveDataSector &sector);
    // Ignores indexes out of range.
    void updateSector(int index, const SaveDataSector &sector);
    // Removing an empty location changes nothing that a store writes.
    void removeSector(int index);

    bool hasUnsavedChanges() const;
    int nonEmptySectorCount() const;
    // The final identification texts of the locations in order, each text
    // once (case-sensitive); empty texts count like any other.
    QStringList finalIdentifications() const;
    // "<collection_name>-<collection_id>-<first 13 characters of unique_ident>",
    // always one folder name.
    QString defaultName() const;
    // path() + "/Location<n>/", the folder on disk that holds the location at
    // index: the one it was last stored into or loaded from, whatever was
    // removed or added before it since; a location changed since keeps it.
    // Empty for a location that no folder holds: added since, empty when
    // last stored, or with its folder gone through removeFromDisk().
    QString sectorFolderPath(int index) const;
    // n of the folder "Location<n>" that sectorFolderPath() names, 0 for none.
    int sectorFolderNumber(int index) const;
    // A number for the content of the location at index, unique across
    // processes: every change of the location through this value (or a
    // non-const access to it) gives it a new one, and copies keep it; a
    // location loaded whole keeps the number its folder's store manifest
    // gives it. A store takes the files of a location with an unchanged
    // number from the folder it replaces, the one at path() or today's
    // unsaved backup. 0 when index is out of range.
    quint64 sectorRevision(int index) const;
    // A location that "metadata.json" lists, read while its folder was
    // missing: it was stored, and its folder has gone since.
    bool sectorFolderMissing(int index) const;
    // True when the folder at path() exists and holds another version than
    // this value last stored there or began to read its data from: another
    // program stored it since, or its measurement files were changed. A
    // store to it replaces that version (see ReplacedFolders).
    bool folderHoldsOtherVersion() const;

    // storeToFolder() under defaultName().
    bool store(const QString &parentFolder, unsigned int sectorIndex, StoreNotice *notice = nullptr);
    // Writes the folder parentFolder/name in the current format. The new
    // folder is written beside the old one and swapped in only when complete;
    // an existing folder goes to the overwritten backups. The locations (and
    // the overview) unchanged since a store of the old folder, the folder at
    // path() or today's unsaved backup (waited for while it is written) are
    // taken from it, as hard links or copies, not written again, as long as
    // their files are still what that store left; so is any other file whose
    // content such a folder's store left. The stored files carry no write
    // permission; the folder keeps the store's manifest of them. The files of
    // the old folder that no store wrote (the user's) are carried into the
    // new one as they are, those of a location folder with the point they lie
    // beside, and the backup keeps read-only copies of them; the folder at
    // path() in the same parent, under another name, goes to the backups too
    // when the store writes every location (see ReplacedFolders). notice,
    // when given, gets what a successful store has to tell. What a
    // store of the same folder that was killed midway left is finished or
    // removed first. On failure the old folder is as it was and the value
    // stays modified with its old path.
    bool storeToFolder(const QString &parentFolder, const QString &name, unsigned int sectorIndex,
                       StoreNotice *notice = nullptr);
    // Reads a measurement folder of any version into this (new) value. false
    // when "metadata.json" is missing, damaged or of an unknown version; the
    // value is then unchanged except for its path. A missing folder that a
    // killed store left complete under its hidden name is moved in first.
    bool load(const QString &folder, unsigned int parts);
    // As load(), but reads the files of one location alone, those of the
    // folder "Location<number>", as parts asks; every other location holds
    // only what "metadata.json" says of it. None is dropped as empty (what
    // was not read cannot tell), so that location is at index number - 1.
    // false also when "metadata.json" lists no location with that folder.
    bool loadLocation(const QString &folder, int number, unsigned int parts);
    // Removes the folder at path() only when it still loads as this
    // measurement (same unique_ident) and holds no other measurement folder
    // below it. false on a refusal or a failed removal (logged).
    bool removeFromDisk();

    // Stores a copy of this value on the global thread pool as today's
    // unsaved backup (backupBasePath() + "unsaved/<date>/" + defaultName()).
    // Returns at once; backups of one measurement are written one at a time,
    // and the folder ends holding the latest value asked for.
    void backupUnsaved() const;
    // Removes the unsaved backup of this measurement under every day, where
    // the folder holds "metadata.json", after any backup of it still waiting
    // or running.
    void removeBackup() const;

private:
    // load() of the files of every location (onlyLocation 0) or of the
    // folder "Location<onlyLocation>" alone.
    bool read(const QString &folder, unsigned int parts, int onlyLocation);
    // Gives the locations read from folder from index firstRead on (those of
    // "Location<onlyLocation>" alone unless it is 0) the numbers that the
    // folder's store manifest names their content with, where their files
    // are still as the manifest says.
    void takeStoredRevisions(const QString &folder, int firstRead, int onlyLocation);
    // Drops the empty locations before index end.
    void removeEmptySectors(int end);

    QVector<SaveDataSector> m_sectors;
    // Per location, n of the "Location<n>" folder below m_path holding it; 0
    // for none, -n where the folder "Location<n>" was missing when read.
    QVector<int> m_sectorFolders;
    // Per location, its sectorRevision().
    QVector<quint64> m_sectorRevisions;
    SaveDataMetadata m_metadata;
    bool m_modified = false;
    int m_currentSectorIndex = -1;
    unsigned int m_loadedParts = 0;
    QString m_path;
    // The folder at m_path as this value last stored it or began to read its
    // data; unknown for a value read without its data.
    FolderVersion m_folderVersion;
};
