#pragma once

#include "savedatametadata.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QString>

#include <optional>

struct stat;

// What this process last stored in each measurement folder, so that the next
// store takes the locations that did not change from a folder it stored
// (hard links where the file system allows, copies otherwise) instead of
// writing them again. Stored files are only ever replaced, never written in
// place, and carry no write permission, so a shared file stays as it is in
// the folder it came from, which the store then moves to the overwritten
// backups. A file is taken only while it is still the one the store left.
// A folder that another process (or program) stored last is known by the
// manifest its store left in it (foldermanifest.h).

// A file as a store left it: written over, replaced or removed since, it differs.
struct StoredFile
{
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    QByteArray hash; // of the content, as the store's manifest records it

    bool operator==(const StoredFile &other) const
    {
        return inode == other.inode && size == other.size && modifiedSeconds == other.modifiedSeconds
               && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

// A file's identity from its status, without a hash.
StoredFile storedFileOf(const struct stat &status);

struct StoredFolder
{
    QHash<quint64, int> locations; // SaveData::sectorRevision() -> n of its "Location<n>"
    QDate summaryDay;              // the day the summary pages show
    SaveDataMetadata metadata;     // as written, without the overview picture
    qint64 overviewKey = 0;        // QImage::cacheKey() of the overview written, 0 for none
    QMap<QString, StoredFile> files; // path below the folder ("Location1/data.csv") -> the file
};

// Copies the regular file name of the folder open as at (or AT_FDCWD) to the
// new file destination, synced to disk.
bool copyEntry(int at, const char *name, const QString &destination);

// Puts the entry name of the folder open as at (or AT_FDCWD) at the path
// destination: a hard link where the file system allows, a copy otherwise.
bool shareEntry(int at, const char *name, const QString &destination);

// Notes that target, when it still has the inode number inode, holds what
// stored says, with the files it holds now.
void recordStoredFolder(const QString &target, quint64 inode, const StoredFolder &stored);

// A folder that a store takes files from (the one it replaces, the one the
// value was last stored to, its unsaved backup), as this process or the
// folder's manifest knows it, held open for the store; empty when neither
// knows it.
class PreviousFolder
{
public:
    explicit PreviousFolder(const QString &target);
    ~PreviousFolder();
    PreviousFolder(const PreviousFolder &) = delete;
    PreviousFolder &operator=(const PreviousFolder &) = delete;

    // n of the "Location<n>" holding the location with revision; 0 for none.
    int locationFor(quint64 revision) const;
    // True when the summaries of its locations are as they would be written
    // for metadata today.
    bool holdsSummariesFor(const SaveDataMetadata &metadata) const;
    // True when the folder's "Overview.jpg" was written from overview.
    bool holdsOverview(const QImage &overview) const;

    // Puts every file the store left in "Location<number>" (its summary only
    // withSummary) into the existing empty folder destination; false (with
    // some files put there) on a failure or when one of them is no longer
    // what the store left.
    bool shareLocation(int number, const QString &destination, bool withSummary) const;
    // Puts a file the store left with the content hash at the path
    // destination; false when it holds none that is still as the store left it.
    bool shareContent(const QByteArray &hash, const QString &destination) const;
    // What the store left in the folder; null when it is not known.
    const StoredFolder *stored() const;
    // Puts the folder's file name, still as the store left it, at the path destination.
    bool shareFile(const QString &name, const QString &destination) const;

private:
    // Puts the file path (below the folder), still as the store left it, into destination.
    bool shareStoredFile(int folder, const QString &path, const QString &name, const QString &destination) const;

    int m_fd = -1;
    std::optional<StoredFolder> m_stored;
};
