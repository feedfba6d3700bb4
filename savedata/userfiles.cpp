/*
 * Carries the entries no store wrote from an old measurement folder into a staging folder,
 * recursing through subfolders. carryUserFiles lists the old folder and skips what StoreEntries
 * says the store wrote. It maps location folders to their new numbers and hands each remaining
 * entry to carryEntry, which shares files and recreates folders. Regular files that were put are
 * returned in files; whatever stays behind is listed in notCarried, expanded to single files by
 * filesAt.
 */
#include "userfiles.h"

#include "logcategories.h"
#include "measurementfiles.h"
#include "storeentries.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The names in folder, sorted; false when it cannot be read.
bool entriesOf(const QString &folder, QStringList *names)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool complete = true;
    for (;;) {
        // readdir returns null both at the end and on an error; clearing errno first tells the two
        // apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            complete = errno == 0;
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names->append(name);
    }
    ::closedir(dir);
    // Sorting keeps the order in which entries are visited and reported stable.
    names->sort();
    return complete;
}

bool statusOf(const QString &path, struct stat *status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0;
}

// The paths below old of the files at from: from itself, or those below the
// folder from; a folder that cannot be read stands for its files.
QStringList filesAt(const QString &old, const QString &from)
{
    struct stat status;
    QStringList names;
    const QString path = old + QLatin1Char('/') + from;
    // A missing path, a non-folder or an unreadable folder is reported as the single path from.
    if (!statusOf(path, &status) || !S_ISDIR(status.st_mode) || !entriesOf(path, &names))
        return {from};
    QStringList files;
    for (const QString &name : qAsConst(names))
        files << filesAt(old, from + QLatin1Char('/') + name);
    return files;
}

// Gives the copy destination of the file with status the user's permissions and times.
void keepAttributes(const QString &destination, const struct stat &status)
{
    const QByteArray path = QFile::encodeName(destination);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    // Sets the mode without the file-type bits; a failure is only logged and the copy stays in
    // place.
    if (::chmod(path.constData(), status.st_mode & 07777) != 0
        || ::utimensat(AT_FDCWD, path.constData(), times, 0) != 0)
        qCInfo(lcDataIo) << "the copy" << destination << "keeps other permissions or times than its original";
}

// Puts old/from at staging/to, a folder with its entries.
void carryEntry(const QString &old, const QString &from, const QString &staging, const QString &to,
                CarriedUserFiles *carried)
{
    const QString source = old + QLatin1Char('/') + from;
    const QString destination = staging + QLatin1Char('/') + to;
    struct stat status;
    if (!statusOf(source, &status)) {
        // A source that vanished since it was listed is not reported; any other lstat failure is.
        if (errno != ENOENT) // not gone meanwhile
            carried->notCarried << from;
        return;
    }
    struct stat existing;
    const bool exists = statusOf(destination, &existing);
    if (!S_ISDIR(status.st_mode)) {
        // An existing destination is never overwritten; the file stays in old instead.
        if (exists || !shareEntry(AT_FDCWD, QFile::encodeName(source).constData(), destination)) {
            carried->notCarried << from;
            return;
        }
        struct stat put;
        // A different inode means shareEntry made a copy, which then gets the original's mode and
        // times; a link already shares them.
        if (!statusOf(destination, &put) || put.st_ino != status.st_ino || put.st_dev != status.st_dev)
            keepAttributes(destination, status);
        // Only regular files are returned for separation; links and special files are carried but
        // not listed.
        if (S_ISREG(status.st_mode))
            carried->files.append({from, to});
        return;
    }
    QStringList names;
    // An existing non-folder at the destination or a failed mkdir leaves the whole subtree in old,
    // reported file by file.
    if (!entriesOf(source, &names) || (exists ? !S_ISDIR(existing.st_mode) : !QDir().mkdir(destination))) {
        carried->notCarried << filesAt(old, from);
        return;
    }
    for (const QString &name : qAsConst(names))
        carryEntry(old, from + QLatin1Char('/') + name, staging, to + QLatin1Char('/') + name, carried);
    // Permissions are set after the entries are carried, so a read-only source folder does not
    // block putting them; a folder already in staging keeps its own.
    if (!exists && ::chmod(QFile::encodeName(destination).constData(), status.st_mode & 07777) != 0)
        qCInfo(lcDataIo) << "the folder" << destination << "keeps other permissions than" << source;
}

} // namespace

CarriedUserFiles carryUserFiles(const QString &old, const QString &staging, const QHash<int, int> &locations)
{
    const StoreEntries store(old);
    CarriedUserFiles carried;
    QStringList names;
    if (!entriesOf(old, &names)) {
        qCWarning(lcDataIo) << "cannot read" << old << "for the files of the user in it";
        return carried;
    }
    for (const QString &name : qAsConst(names)) {
        const int location = MeasurementFiles::locationNumber(name);
        const QString path = old + QLatin1Char('/') + name;
        struct stat status;
        // Names that are not location names, and location names that are not folders, are handled
        // as ordinary entries.
        if (location == 0 || !statusOf(path, &status) || !S_ISDIR(status.st_mode)) {
            if (!store.wrote(name))
                carryEntry(old, name, staging, name, &carried);
            continue;
        }
        QStringList files;
        if (!entriesOf(path, &files)) {
            carried.notCarried << name;
            continue;
        }
        // A location that is absent from locations gives 0, so its files stay in old.
        const int newLocation = locations.value(location);
        for (const QString &file : qAsConst(files)) {
            const QString from = name + QLatin1Char('/') + file;
            if (store.wrote(from))
                continue;
            if (newLocation > 0)
                carryEntry(old, from, staging, QStringLiteral("Location%1/").arg(newLocation) + file, &carried);
            else
                carried.notCarried << filesAt(old, from);
        }
    }
    if (!carried.notCarried.isEmpty())
        qCInfo(lcDataIo) << "files of the user that stay in" << old << ":" << carried.notCarried;
    return carried;
}
