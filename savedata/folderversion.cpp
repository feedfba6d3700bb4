/*
 * Records, for each file a store wrote in a measurement folder, the StoredFile that lstat gives,
 * and keeps the store's manifest apart, so two versions are equal only when those files are
 * unchanged. It looks at the folder's own entries and one level into location folders, and
 * StoreEntries decides which of them the store wrote.
 */
#include "folderversion.h"

#include "foldermanifest.h"
#include "measurementfiles.h"
#include "storeentries.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

std::optional<StoredFile> fileAt(const QString &path)
{
    struct stat status;
    // lstat describes a symbolic link itself, not its target; a file that vanished since the
    // listing is left out.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return storedFileOf(status);
}

} // namespace

FolderVersion::FolderVersion(const QString &folder)
    : m_known(true)
{
    const StoreEntries store(folder);
    const auto add = [this, &folder, &store](const QString &path) {
        if (!store.wrote(path))
            return;
        if (const std::optional<StoredFile> file = fileAt(folder + QLatin1Char('/') + path))
            m_files.insert(path, *file);
    };
    const QDir::Filters entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &name : QDir(folder).entryList(entries)) {
        if (name == QLatin1String(storeManifestName)) {
            m_manifest = fileAt(folder + QLatin1Char('/') + name);
            continue;
        }
        // A folder's own time changes with the user's files in it.
        if (MeasurementFiles::locationNumber(name) == 0) {
            add(name);
            continue;
        }
        for (const QString &file : QDir(folder + QLatin1Char('/') + name).entryList(entries))
            add(name + QLatin1Char('/') + file);
    }
}
