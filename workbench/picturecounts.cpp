/*
 * Counts the pictures of each mineral from one listing of the JPEG folder and one of the JSON
 * folder, each holding the highest number per name. count refreshes both listings first. update
 * lists a folder again only when its path or modification time changed or the watcher marked it
 * stale, and keeps the watcher on the current folder.
 */
#include "picturecounts.h"

#include "nicepicinfos.h"
#include "pathmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace {

// "<name>_<n><extension>" split at its last underscore; the same files that
// NicePicInfos takes as the mineral's own.
void addEntry(QHash<QString, int> &highest, const QString &entry, const QString &extension)
{
    if (!entry.endsWith(extension))
        return;
    const int end = entry.size() - extension.size();
    // The name may itself contain underscores: "a_b_12.jpg" gives the name "a_b" and the number
    // 12.
    const int underscore = entry.lastIndexOf(QLatin1Char('_'), end - 1);
    if (underscore < 0 || underscore == end - 1)
        return;
    const QStringRef digits = entry.midRef(underscore + 1, end - underscore - 1);
    // Only plain digits pass, so a sign is refused; a number too large for int makes toInt fail
    // and the entry is skipped.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return;
    bool ok = false;
    const int number = digits.toInt(&ok);
    if (!ok)
        return;
    const QString name = entry.left(underscore);
    highest.insert(name, std::max(highest.value(name, -1), number));
}

// The folder's modification time, 0 when it cannot be read. Asked for each
// count: read without QFileInfo's conversion to local time, which looks the
// time zone up on every call.
qint64 modificationTime(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

} // namespace

PictureCounts::PictureCounts(QObject *parent)
    : QObject(parent)
{
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &PictureCounts::folderChanged);
}

int PictureCounts::count(const QString &mineralName)
{
    if (!NicePicInfos::isValidMineralName(mineralName))
        return 0;
    const PathManager *paths = PathManager::instance();
    update(jpgs, paths->nicePicJpgPath(), QStringLiteral(".jpg"));
    update(jsons, paths->nicePicJsonPath(), QStringLiteral(".json"));
    // Pictures need both files and are numbered from 0, so a highest JPEG of 4 and a highest JSON
    // of 3 give 4. A mineral missing from either folder gives -1 + 1 = 0.
    return std::min(jpgs.highest.value(mineralName, -1), jsons.highest.value(mineralName, -1)) + 1;
}

void PictureCounts::update(Listing &listing, const QString &path, const QString &extension)
{
    // A folder that cannot be read keeps the time 0, so it is listed again only on a path change
    // or a watcher report.
    const qint64 modified = modificationTime(path);
    if (listing.valid && listing.path == path && listing.modified == modified)
        return;
    if (listing.path != path && !listing.path.isEmpty())
        watcher.removePath(listing.path);
    if (!watcher.directories().contains(path) && QFileInfo(path).isDir())
        watcher.addPath(path);
    listing.path = path;
    listing.modified = modified;
    listing.valid = true;
    listing.highest.clear();
    for (const QString &entry : QDir(path).entryList(QDir::Files))
        addEntry(listing.highest, entry, extension);
}

void PictureCounts::folderChanged()
{
    // Both listings are dropped, whichever folder changed.
    jpgs.valid = false;
    jsons.valid = false;
    emit changed();
}
