/*
 * Reads and writes the JSON manifest of a stored measurement folder and checks files against it.
 * writeStoreManifest walks the folder, hashes each store file, reusing a hash from known manifests
 * when a file's identity matches, and commits the JSON through QSaveFile. readStoreManifest opens
 * it relative to a folder descriptor and parses it back into a StoredFolder, dropping other
 * versions and invalid entries. locationAsStored compares one location's recorded files with what
 * lies on disk.
 */
#include "foldermanifest.h"

#include "logcategories.h"
#include "measurementfiles.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char storeManifestName[] = ".savedata-manifest.json";

namespace {

// A manifest whose manifest_version differs or is missing is read as no manifest at all.
constexpr int manifestVersion = 1;
// 16 << 20 is 16 MiB; a larger manifest is refused before being read into memory.
constexpr qint64 maxManifestBytes = 16 << 20;

QByteArray hashOfFile(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // An unreadable file gives an empty hash, which writeStoreManifest treats as failure.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// Revisions go into JSON as decimal strings because a JSON number is a double and cannot hold
// every 64-bit integer above 2^53 exactly.
QString fromRevision(quint64 revision)
{
    return QString::number(revision);
}

// The fields a location's summary prints of the metadata (sameSummaryMetadata()).
QJsonObject summaryMetadataToJson(const SaveDataMetadata &metadata)
{
    return {
        {QStringLiteral("unique_ident"), metadata.unique_ident},
        {QStringLiteral("collection_id"), metadata.collection_id},
        {QStringLiteral("location"), metadata.location},
        {QStringLiteral("owner"), metadata.owner},
        {QStringLiteral("mineral_comment"), metadata.mineral_comment},
        {QStringLiteral("found_date"), metadata.found_date.toString(Qt::ISODate)},
        {QStringLiteral("found_date_year_only"), metadata.found_date_year_only},
        {QStringLiteral("nodate"), metadata.nodate},
    };
}

SaveDataMetadata summaryMetadataFromJson(const QJsonObject &object)
{
    SaveDataMetadata metadata;
    metadata.unique_ident = object.value(QStringLiteral("unique_ident")).toString();
    metadata.collection_id = object.value(QStringLiteral("collection_id")).toString();
    metadata.location = object.value(QStringLiteral("location")).toString();
    metadata.owner = object.value(QStringLiteral("owner")).toString();
    metadata.mineral_comment = object.value(QStringLiteral("mineral_comment")).toString();
    metadata.found_date = QDate::fromString(object.value(QStringLiteral("found_date")).toString(), Qt::ISODate);
    metadata.found_date_year_only = object.value(QStringLiteral("found_date_year_only")).toBool();
    metadata.nodate = object.value(QStringLiteral("nodate")).toBool();
    return metadata;
}

std::optional<StoredFolder> manifestFromJson(const QByteArray &content)
{
    // Invalid JSON gives an empty object, whose missing version reads as 0 and so fails the check
    // below.
    const QJsonObject root = QJsonDocument::fromJson(content).object();
    if (root.value(QStringLiteral("manifest_version")).toInt() != manifestVersion)
        return std::nullopt;
    StoredFolder stored;
    stored.summaryDay = QDate::fromString(root.value(QStringLiteral("summary_day")).toString(), Qt::ISODate);
    stored.metadata = summaryMetadataFromJson(root.value(QStringLiteral("summary_metadata")).toObject());
    const QJsonObject locations = root.value(QStringLiteral("locations")).toObject();
    for (auto it = locations.begin(); it != locations.end(); ++it) {
        // A key that is not a positive number, or a revision that does not parse, gives 0 and the
        // entry is skipped; e.g. {"2": "17"} records revision 17 as held by Location2.
        const int number = it.key().toInt();
        const quint64 revision = it.value().toString().toULongLong();
        if (number > 0 && revision != 0)
            stored.locations.insert(revision, number);
    }
    const QJsonObject files = root.value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Entries whose names isCurrentStoreFile rejects are dropped.
        if (MeasurementFiles::isCurrentStoreFile(it.key()))
            stored.files.insert(it.key(), storedFileFromJson(it.value().toObject()));
    }
    return stored;
}

} // namespace

QJsonObject storedFileToJson(const StoredFile &file)
{
    // Every number is written as a string for the same 64-bit reason as the revisions.
    return {
        {QStringLiteral("size"), QString::number(file.size)},
        {QStringLiteral("sha1"), QString::fromLatin1(file.hash.toHex())},
        {QStringLiteral("inode"), QString::number(file.inode)},
        {QStringLiteral("modified_s"), QString::number(file.modifiedSeconds)},
        {QStringLiteral("modified_ns"), QString::number(file.modifiedNanoseconds)},
    };
}

StoredFile storedFileFromJson(const QJsonObject &object)
{
    StoredFile file;
    file.size = object.value(QStringLiteral("size")).toString().toLongLong();
    file.hash = QByteArray::fromHex(object.value(QStringLiteral("sha1")).toString().toLatin1());
    file.inode = object.value(QStringLiteral("inode")).toString().toULongLong();
    file.modifiedSeconds = object.value(QStringLiteral("modified_s")).toString().toLongLong();
    file.modifiedNanoseconds = object.value(QStringLiteral("modified_ns")).toString().toLongLong();
    return file;
}

QByteArray contentHash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

bool writeStoreManifest(const QString &folder, StoredFolder &stored, const QVector<const StoredFolder *> &known)
{
    // The list is rebuilt from disk, so entries of files that are gone disappear; on a failure
    // below, stored.files is left partly filled.
    stored.files.clear();
    // Without QDir::Hidden the dot-named manifest itself is not listed.
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Strips folder and the slash, e.g. "/m/Location1/a.txt" under "/m" gives
        // "Location1/a.txt".
        const QString relative = path.mid(folder.size() + 1);
        struct stat status;
        // lstat rather than stat, so a symbolic link is judged as itself and skipped as not
        // regular.
        if (!MeasurementFiles::isCurrentStoreFile(relative) || ::lstat(QFile::encodeName(path).constData(), &status) != 0
            || !S_ISREG(status.st_mode))
            continue;
        StoredFile file = storedFileOf(status);
        // The first known file that compares equal and carries a hash lends it, sparing a read of
        // the file; the search ends at the first folder that supplied one.
        for (const StoredFolder *source : known) {
            for (const StoredFile &candidate : source->files) {
                if (candidate == file && !candidate.hash.isEmpty()) {
                    file.hash = candidate.hash;
                    break;
                }
            }
            if (!file.hash.isEmpty())
                break;
        }
        if (file.hash.isEmpty())
            file.hash = hashOfFile(path);
        // A file that can be neither matched nor read stops the write, and no manifest is
        // committed.
        if (file.hash.isEmpty())
            return false;
        stored.files.insert(relative, file);
    }

    QJsonObject locations;
    for (auto location = stored.locations.cbegin(); location != stored.locations.cend(); ++location)
        locations.insert(QString::number(location.value()), fromRevision(location.key()));
    QJsonObject files;
    for (auto file = stored.files.cbegin(); file != stored.files.cend(); ++file)
        files.insert(file.key(), storedFileToJson(file.value()));
    const QJsonObject root{
        {QStringLiteral("manifest_version"), manifestVersion},
        {QStringLiteral("summary_day"), stored.summaryDay.toString(Qt::ISODate)},
        {QStringLiteral("summary_metadata"), summaryMetadataToJson(stored.metadata)},
        {QStringLiteral("locations"), locations},
        {QStringLiteral("files"), files},
    };
    QSaveFile manifest(folder + QLatin1Char('/') + QLatin1String(storeManifestName));
    // QSaveFile leaves an earlier manifest untouched unless commit succeeds.
    return manifest.open(QIODevice::WriteOnly) && manifest.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) >= 0
           && manifest.commit();
}

std::optional<StoredFolder> readStoreManifest(int folderFd)
{
    int fd;
    do {
        // openat against the open folder keeps the lookup in that folder even if its path changes;
        // O_NOFOLLOW makes a symbolic link in the manifest's place fail to open.
        fd = ::openat(folderFd, storeManifestName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    // Once open succeeds, QFile owns fd and closes it; if open fails, fd is still ours and is
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    if (file.size() > maxManifestBytes) {
        qCInfo(lcDataIo) << "ignoring an oversized store manifest";
        return std::nullopt;
    }
    return manifestFromJson(file.readAll());
}

std::optional<StoredFolder> readStoreManifest(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<StoredFolder> stored = readStoreManifest(fd);
    ::close(fd);
    return stored;
}

bool locationAsStored(const QString &folder, const StoredFolder &stored, int number)
{
    // The trailing slash keeps Location1 from matching the files of Location10.
    const QString prefix = QStringLiteral("Location%1/").arg(number);
    bool listed = false;
    // stored.files is ordered by name, so all keys with the prefix follow lowerBound in a row and
    // the loop ends at the first other key.
    for (auto file = stored.files.lowerBound(prefix); file != stored.files.cend() && file.key().startsWith(prefix);
         ++file) {
        struct stat status;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + file.key());
        // A missing, non-regular or changed file (its storedFileOf identity differs) makes the
        // whole location not as stored.
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || !(storedFileOf(status) == file.value()))
            return false;
        listed = true;
    }
    // A location with no recorded files gives false, so an unknown number is never taken as
    // stored.
    return listed;
}
