/*
 * Remembers what each store of this process left in a measurement folder, keyed by the cleaned
 * folder path and tied to the folder's identity on disk. It also hands out files from such a
 * folder to a new store. recordStoredFolder files a record under the mutex. PreviousFolder opens
 * the folder, uses that record only while the folder's device, inode and change time still match,
 * and otherwise reads the manifest its store left. Before any file is hard-linked or copied out,
 * its inode, size and modification time must still equal what was stored.
 */
#include "storedfolders.h"

#include "foldermanifest.h"
#include "logcategories.h"
#include "pdfexport.h"
#include "storesteps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder as it is on disk: a folder replaced, moved or given other entries since has another one.
struct FolderIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    // A directory's change time moves on when entries are added, removed or renamed in it, so this
    // catches new contents as well as a replaced folder.
    qint64 changeSeconds = 0;
    qint64 changeNanoseconds = 0;

    bool operator==(const FolderIdentity &other) const
    {
        return device == other.device && inode == other.inode && changeSeconds == other.changeSeconds
               && changeNanoseconds == other.changeNanoseconds;
    }
};

FolderIdentity identityOf(const struct stat &status)
{
    return {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_ctim.tv_sec),
            qint64(status.st_ctim.tv_nsec)};
}

// The files below folder as they are now, by their path below it.
QMap<QString, StoredFile> filesBelow(const QString &folder)
{
    QMap<QString, StoredFile> files;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status;
        // The entry is checked again with lstat because it may have changed since the listing;
        // only regular files are kept.
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode))
            files.insert(path.mid(folder.size() + 1), storedFileOf(status));
    }
    return files;
}

struct Record
{
    FolderIdentity identity;
    StoredFolder stored;
};

// Guards records, which stores on several threads may read and write.
QMutex recordsMutex;
QHash<QString, Record> records; // by cleaned folder path

int openFolder(int at, const char *path)
{
    int fd;
    do {
        // O_DIRECTORY makes the call fail when path is not a directory; interrupted calls are
        // retried.
        fd = ::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure so the loop cannot spin forever.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

StoredFile storedFileOf(const struct stat &status)
{
    return {quint64(status.st_ino), qint64(status.st_size), qint64(status.st_mtim.tv_sec),
            qint64(status.st_mtim.tv_nsec), QByteArray()};
}

bool copyEntry(int at, const char *name, const QString &destinationPath)
{
    const QByteArray destination = QFile::encodeName(destinationPath);
    // O_NOFOLLOW refuses a symbolic link at name.
    const int source = ::openat(at, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0)
        return false;
    // O_EXCL never writes over an existing destination.
    const int target = ::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (target < 0) {
        ::close(source);
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool copied = true;
    for (;;) {
        const ssize_t read = ::read(source, buffer.data(), size_t(buffer.size()));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            // A read of zero is the end of the file; a negative read other than EINTR fails the
            // copy.
            copied = read == 0;
            break;
        }
        if (!writeAll(target, buffer.constData(), read)) {
            copied = false;
            break;
        }
    }
    copied = copied && ::fsync(target) == 0;
    // Close is done even after a failed fsync, and its own failure also fails the copy.
    copied = ::close(target) == 0 && copied;
    ::close(source);
    if (!copied)
        ::unlink(destination.constData());
    return copied;
}

bool shareEntry(int at, const char *name, const QString &destination)
{
    const QByteArray path = QFile::encodeName(destination);
    // The hook lets a test refuse the link so the copy path runs; with flags 0, linkat does not
    // follow a link at name.
    if (storeStepAllowed("link") && ::linkat(at, name, AT_FDCWD, path.constData(), 0) == 0)
        return true;
    if (copyEntry(at, name, destination))
        return true;
    qCInfo(lcDataIo) << "failed to take" << name << "from the previous folder for" << destination;
    return false;
}

void recordStoredFolder(const QString &target, quint64 inode, const StoredFolder &stored)
{
    struct stat status;
    const QString key = QDir::cleanPath(target);
    StoredFolder withFiles = stored;
    if (withFiles.files.isEmpty())
        withFiles.files = filesBelow(key);
    const QMutexLocker locker(&recordsMutex);
    // The record is kept only if target is still the folder the store made; otherwise any older
    // record for it is dropped.
    if (::stat(QFile::encodeName(key).constData(), &status) == 0 && quint64(status.st_ino) == inode)
        records.insert(key, {identityOf(status), withFiles});
    else
        records.remove(key);
}

PreviousFolder::PreviousFolder(const QString &target)
{
    if (target.isEmpty())
        return;
    const QString key = QDir::cleanPath(target);
    std::optional<Record> record;
    {
        const QMutexLocker locker(&recordsMutex);
        const auto found = records.constFind(key);
        if (found != records.constEnd())
            record = *found;
    }
    // The folder stays open, so later lookups resolve inside this folder even if its path is
    // renamed meanwhile.
    m_fd = openFolder(AT_FDCWD, QFile::encodeName(key).constData());
    struct stat status;
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0)
        return;
    // A folder this process did not store last is known by the manifest its store left.
    if (record && identityOf(status) == record->identity)
        m_stored = record->stored;
    else
        m_stored = readStoreManifest(m_fd);
}

PreviousFolder::~PreviousFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int PreviousFolder::locationFor(quint64 revision) const
{
    return m_stored ? m_stored->locations.value(revision) : 0;
}

bool PreviousFolder::holdsSummariesFor(const SaveDataMetadata &metadata) const
{
    // The pages show the current date, so summaries written on another day are not reused.
    return m_stored && m_stored->summaryDay == QDate::currentDate() && sameSummaryMetadata(m_stored->metadata, metadata);
}

bool PreviousFolder::holdsOverview(const QImage &overview) const
{
    // A null overview never matches, even against a stored key of 0.
    return m_stored && !overview.isNull() && m_stored->overviewKey == overview.cacheKey();
}

bool PreviousFolder::shareLocation(int number, const QString &destination, bool withSummary) const
{
    if (!m_stored)
        return false;
    const QString name = QStringLiteral("Location%1").arg(number);
    const int location = openFolder(m_fd, QFile::encodeName(name).constData());
    if (location < 0)
        return false;
    const QString prefix = name + QLatin1Char('/');
    bool shared = false;
    // The map is sorted, so the files of "Location1/" follow its lower bound; "Location10/x" does
    // not start with "Location1/", so it ends the run.
    for (auto file = m_stored->files.lowerBound(prefix);
         file != m_stored->files.cend() && file.key().startsWith(prefix); ++file) {
        const QString fileName = file.key().mid(prefix.size());
        if (!withSummary && fileName == QLatin1String("summary.pdf"))
            continue;
        shared = shareStoredFile(location, file.key(), fileName, destination + QLatin1Char('/') + fileName);
        if (!shared)
            break;
    }
    ::close(location);
    return shared;
}

bool PreviousFolder::shareFile(const QString &name, const QString &destination) const
{
    return m_stored && shareStoredFile(m_fd, name, name, destination);
}

bool PreviousFolder::shareContent(const QByteArray &hash, const QString &destination) const
{
    if (!m_stored || hash.isEmpty())
        return false;
    for (auto file = m_stored->files.cbegin(); file != m_stored->files.cend(); ++file) {
        if (file->hash != hash)
            continue;
        const int slash = file.key().lastIndexOf(QLatin1Char('/'));
        // A top-level file is looked up in the held folder; "Location2/data.csv" opens "Location2"
        // and then takes "data.csv".
        const int folder = slash < 0 ? m_fd : openFolder(m_fd, QFile::encodeName(file.key().left(slash)).constData());
        if (folder < 0)
            continue;
        const bool shared = shareStoredFile(folder, file.key(), file.key().mid(slash + 1), destination);
        // Only a descriptor opened here is closed; m_fd belongs to the object.
        if (folder != m_fd)
            ::close(folder);
        if (shared)
            return true;
    }
    return false;
}

const StoredFolder *PreviousFolder::stored() const
{
    return m_stored ? &*m_stored : nullptr;
}

bool PreviousFolder::shareStoredFile(int folder, const QString &path, const QString &name,
                                     const QString &destination) const
{
    const auto stored = m_stored->files.constFind(path);
    const QByteArray encodedName = QFile::encodeName(name);
    struct stat status;
    if (stored == m_stored->files.cend()
        || ::fstatat(folder, encodedName.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
        || !(storedFileOf(status) == *stored)) {
        qCInfo(lcDataIo) << path << "is no longer what was stored, not taking it for" << destination;
        return false;
    }
    return shareEntry(folder, encodedName.constData(), destination);
}
