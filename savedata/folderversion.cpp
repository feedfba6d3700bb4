#include "folderversion.h"

#include "measurementfiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

FolderVersion::FolderVersion(const QString &folder)
    : m_known(true)
{
    const MeasurementFiles names(folder);
    const auto add = [this, &folder](const QString &path) {
        struct stat status;
        if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + path).constData(), &status) == 0)
            m_files.insert(path, storedFileOf(status));
    };
    const QDir::Filters entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &name : QDir(folder).entryList(entries)) {
        if (!names.isStoreEntry(name))
            continue;
        // A folder's own time changes with the user's files in it.
        if (MeasurementFiles::locationNumber(name) == 0) {
            add(name);
            continue;
        }
        for (const QString &file : QDir(folder + QLatin1Char('/') + name).entryList(entries)) {
            if (names.isLocationFile(file))
                add(name + QLatin1Char('/') + file);
        }
    }
}
