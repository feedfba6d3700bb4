#include "storeentries.h"

#include "foldermanifest.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// True when the manifest was written by the store that wrote folder: it
// lists "metadata.json" as the file is now (every store writes it anew).
bool describesFolder(const StoredFolder &manifest, const QString &folder)
{
    const auto metadata = manifest.files.constFind(QStringLiteral("metadata.json"));
    struct stat status;
    return metadata != manifest.files.cend()
           && ::lstat(QFile::encodeName(folder + QStringLiteral("/metadata.json")).constData(), &status) == 0
           && storedFileOf(status) == *metadata;
}

} // namespace

StoreEntries::StoreEntries(const QString &folder)
    : m_names(folder)
    , m_manifest(readStoreManifest(folder))
{
    if (m_manifest && !describesFolder(*m_manifest, folder))
        m_manifest.reset();
}

bool StoreEntries::wrote(const QString &path) const
{
    if (path == QLatin1String("metadata.json") || path == QLatin1String(storeManifestName))
        return true;
    if (m_manifest)
        return m_manifest->files.contains(path);
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return MeasurementFiles::locationNumber(path) == 0 && m_names.isStoreEntry(path);
    return m_names.isLocationFile(path.mid(slash + 1));
}
