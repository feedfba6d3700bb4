#include "userfiles.h"

#include "logcategories.h"
#include "measurementfiles.h"
#include "storedfolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QDir::Filters everyEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(everyEntry, QDir::Name);
}

bool statusOf(const QString &path, struct stat *status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0;
}

// The files at from (below old): from itself, or those below the folder from.
QStringList filesAt(const QString &old, const QString &from)
{
    const QString path = old + QLatin1Char('/') + from;
    struct stat status;
    if (!statusOf(path, &status) || !S_ISDIR(status.st_mode))
        return {from};
    QStringList files;
    QDirIterator it(path, everyEntry, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!it.fileInfo().isDir() || it.fileInfo().isSymLink())
            files << from + file.mid(path.size());
    }
    files.sort();
    return files;
}

// Puts old/from at staging/to, a folder with its entries; adds to
// *notCarried what could not be put there.
void carryEntry(const QString &old, const QString &from, const QString &staging, const QString &to,
                QStringList *notCarried)
{
    const QString source = old + QLatin1Char('/') + from;
    const QString destination = staging + QLatin1Char('/') + to;
    struct stat status;
    if (!statusOf(source, &status))
        return; // gone meanwhile
    struct stat existing;
    const bool exists = statusOf(destination, &existing);
    if (S_ISDIR(status.st_mode)) {
        if (exists ? !S_ISDIR(existing.st_mode) : !QDir().mkdir(destination)) {
            *notCarried << filesAt(old, from);
            return;
        }
        for (const QString &name : entriesOf(source))
            carryEntry(old, from + QLatin1Char('/') + name, staging, to + QLatin1Char('/') + name, notCarried);
        return;
    }
    if (exists)
        return;
    if (!shareEntry(AT_FDCWD, QFile::encodeName(source).constData(), destination))
        *notCarried << from;
}

} // namespace

QStringList carryUserFiles(const QString &old, const QString &staging, const QHash<int, int> &locations)
{
    const MeasurementFiles names(old);
    QStringList notCarried;
    for (const QString &name : entriesOf(old)) {
        const int location = MeasurementFiles::locationNumber(name);
        const QString path = old + QLatin1Char('/') + name;
        struct stat status;
        if (location > 0 && statusOf(path, &status) && S_ISDIR(status.st_mode)) {
            const QString newLocation = QStringLiteral("Location%1").arg(locations.value(location));
            for (const QString &file : entriesOf(path)) {
                if (names.isLocationFile(file))
                    continue;
                const QString from = name + QLatin1Char('/') + file;
                if (locations.value(location) > 0)
                    carryEntry(old, from, staging, newLocation + QLatin1Char('/') + file, &notCarried);
                else
                    notCarried << filesAt(old, from);
            }
        } else if (!names.isStoreEntry(name)) {
            carryEntry(old, name, staging, name, &notCarried);
        }
    }
    if (!notCarried.isEmpty())
        qCInfo(lcDataIo) << "files of the user that stay in" << old << ":" << notCarried;
    return notCarried;
}
