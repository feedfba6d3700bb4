/*
 * Keeps the process-wide list of reference-library folders and the save and picture folders,
 * persisted in QSettings. The singleton's constructor loads the stored values, merges in the
 * standard library folders found next to the program and creates the working folders. The setters
 * write through to the settings under the same write lock that guards the members.
 * readLibrarySources loads the JSON index of downloadable libraries, which installableLibraries
 * turns into uninstalled entries and vendorLicenseTexts uses for licence text.
 */
#include "pathmanager.h"

#include "logcategories.h"
#include "sharedresources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

namespace {

// This group is shared by the constructor and both setters, so reads and writes use the same keys.
const QString pathsGroup = QStringLiteral("Paths");

QString appDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

LibraryPathEntry::LibraryPathEntry(const QString &path, bool enabled, bool system, bool installable,
                                   const QVariantMap &info)
    : path(path)
    , enabled(enabled)
    , system(system)
    , installable(installable)
    , info(info)
{
}

// The function-local static is built on the first call, and C++ runs that initialisation once even
// with concurrent callers.
PathManager *PathManager::instance()
{
    static PathManager manager(standardDefaultFolders());
    return &manager;
}

// The braces fill DefaultFolders in declaration order: libraries, pictures, save.
PathManager::DefaultFolders PathManager::standardDefaultFolders()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return {appDir + QStringLiteral("/../raman-libs/"), appDir + QStringLiteral("/../nice-pics/"),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Raman/")};
}

// The stored values are read first because merging the standard folders needs the stored list.
// Logging and folder creation come last because they need the final paths.
PathManager::PathManager(const DefaultFolders &defaults)
{
    QWriteLocker locker(&m_lock);
    QSettings settings;
    qCInfo(lcSystem) << "Loading settings from" << settings.fileName();

    settings.beginGroup(pathsGroup);
    // Stored entries start as neither system nor installable. The System value that
    // setLibraryPaths writes is not read back, because addStandardLibraryFolders sets the flag
    // afresh at each start.
    const int count = settings.beginReadArray(QStringLiteral("LibraryPaths"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        m_libraryPaths.append(LibraryPathEntry(settings.value(QStringLiteral("Path")).toString(),
                                               settings.value(QStringLiteral("Enabled"), false).toBool(), false,
                                               false, {}));
    }
    settings.endArray();
    m_savePath = settings.value(QStringLiteral("SavePath"), defaults.save).toString();
    m_picturePath = settings.value(QStringLiteral("NicePicPath"), defaults.pictures).toString();
    settings.endGroup();

    addStandardLibraryFolders(defaults.libraries);
    logPaths();

    // mkpath also creates missing parents and succeeds when the folder already exists. The picture
    // subfolders depend on m_picturePath, which is read above.
    QDir().mkpath(m_savePath);
    QDir().mkpath(appDataLocation());
    QDir().mkpath(nicePicJsonPath());
    QDir().mkpath(nicePicJpgPath());
}

// Runs under the constructor's write lock and takes no lock itself. Paths are compared after
// cleanPath, so "/app/bin/../raman-libs/" joined with "minerals" becomes
// "/app/raman-libs/minerals" and matches a stored "/app/raman-libs/minerals/". A match only gains
// the system flag and keeps its stored enabled state; a new folder is added enabled.
void PathManager::addStandardLibraryFolders(const QString &defaultLibraryFolder)
{
    const QStringList names =
        QDir(defaultLibraryFolder)
            .entryList(QDir::Dirs | QDir::Readable | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QString full = QDir::cleanPath(defaultLibraryFolder + QLatin1Char('/') + name);
        auto existing = std::find_if(m_libraryPaths.begin(), m_libraryPaths.end(), [&](const LibraryPathEntry &e) {
            return QDir::cleanPath(e.path) == full;
        });
        if (existing != m_libraryPaths.end())
            existing->system = true;
        else
            m_libraryPaths.append(LibraryPathEntry(full, true, true, false, {}));
    }
}

// Called from the constructor while it holds the write lock, so it reads the members directly.
void PathManager::logPaths() const
{
    qCDebug(lcSystem) << "Path manager: using Raman library paths";
    for (const LibraryPathEntry &entry : m_libraryPaths)
        qCDebug(lcSystem).noquote() << '\t' + QString(entry.enabled ? "[x]" : "[ ]") << entry.path;
    qCDebug(lcSystem) << "Path manager: --- end of library path list";
    qCDebug(lcSystem) << "Path manager: save data path" << m_savePath;
    qCDebug(lcSystem) << "Path manager: NicePicPath" << m_picturePath;
    qCDebug(lcSystem) << "Path manager: calibration file" << calibrationFilePath();
}

// The caller gets its own copy, which later setLibraryPaths calls do not change.
QVector<LibraryPathEntry> PathManager::libraryPaths() const
{
    QReadLocker locker(&m_lock);
    return m_libraryPaths;
}

// Replaces the whole list. Only path, enabled and system are stored; installable and info stay in
// memory only.
void PathManager::setLibraryPaths(const QVector<LibraryPathEntry> &paths)
{
    QWriteLocker locker(&m_lock);
    m_libraryPaths = paths;
    QSettings settings;
    settings.beginGroup(pathsGroup);
    // Drop the old array first so that no element of a longer list survives.
    settings.remove(QStringLiteral("LibraryPaths"));
    settings.beginWriteArray(QStringLiteral("LibraryPaths"), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Path"), paths[i].path);
        settings.setValue(QStringLiteral("Enabled"), paths[i].enabled);
        settings.setValue(QStringLiteral("System"), paths[i].system);
    }
    settings.endArray();
    settings.endGroup();
}

QString PathManager::savePath() const
{
    QReadLocker locker(&m_lock);
    return m_savePath;
}

// The folder is not created here; only the constructor runs mkpath. The key "Paths/SavePath" is
// the one the constructor reads inside the group.
void PathManager::setSavePath(const QString &path)
{
    QWriteLocker locker(&m_lock);
    m_savePath = path;
    QSettings settings;
    settings.setValue(pathsGroup + QStringLiteral("/SavePath"), path);
}

// Built from the application-data location on each call rather than from the settings, so it needs
// no lock.
QString PathManager::calibrationFilePath() const
{
    return appDataLocation() + QStringLiteral("/Calibration.txt");
}

// Paths starting with ":/" name files in Qt's resource system.
QStringList PathManager::chemistryFiles() const
{
    return {QStringLiteral(":/chemistry.csv"), QStringLiteral(":/chemistry-extra.csv")};
}

QString PathManager::nicePicJpgPath() const
{
    return m_picturePath + QStringLiteral("/NicePicJpg/");
}

QString PathManager::nicePicJsonPath() const
{
    return m_picturePath + QStringLiteral("/NicePicJson/");
}

QString PathManager::examplesPath() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QStringLiteral(".")
           + QStringLiteral("/examples/");
}

// Each key of the index's "libraries" object becomes a disabled, non-system, installable entry in
// an application-data subfolder named after the key, with the key's object as info. The entries
// come in key order because QVariantMap is sorted. A missing or unparsable index gives an empty
// list.
QVector<LibraryPathEntry> PathManager::installableLibraries() const
{
    QVector<LibraryPathEntry> entries;
    const QJsonDocument index = readLibrarySources();
    if (index.isNull())
        return entries;
    const QVariantMap libraries = index.object().value(QStringLiteral("libraries")).toObject().toVariantMap();
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it) {
        // For example, "minerals" maps to the minerals folder in the application-data location.
        // ".." or "x/y" is skipped with a warning, because it would lead out of that location.
        const QString &id = it.key();
        // The id names a folder inside the application-data location.
        if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.contains(QLatin1Char('/'))
            || id.contains(QLatin1Char('\\'))) {
            qCWarning(lcDataLibraries) << "Invalid library name:" << id;
            continue;
        }
        const QVariantMap info = it.value().toMap();
        LibraryPathEntry entry(QDir::cleanPath(appDataLocation() + QLatin1Char('/') + id), false, false, true, info);
        qCDebug(lcDataLibraries) << "Listing installable library:" << info.value(QStringLiteral("url")).toString()
                                 << "->" << entry.path;
        entries.append(entry);
    }
    return entries;
}

// Reads the index anew on each call. The vendors come in QSet order, which is unspecified. An
// unknown vendor, or an index that failed to load and so gives an empty object, yields the
// translated "No license details" line instead of the template.
QStringList PathManager::vendorLicenseTexts(const QSet<QString> &vendorIds, const QString &textTemplate) const
{
    QStringList texts;
    const QJsonObject vendors = readLibrarySources().object().value(QStringLiteral("vendor-info")).toObject();
    for (const QString &vendorId : vendorIds) {
        const QJsonObject vendor = vendors.value(vendorId).toObject();
        if (vendor.isEmpty()) {
            texts.append(QCoreApplication::translate("QObject", "No license details available for vendor %1")
                             .arg(vendorId));
            continue;
        }
        QString text = textTemplate;
        // Each placeholder is replaced wherever it occurs; a field missing from the vendor object
        // becomes empty text.
        text.replace(QStringLiteral("${VENDOR_WEBSITE}"), vendor.value(QStringLiteral("website")).toString());
        text.replace(QStringLiteral("${VENDOR_LICENSE}"), vendor.value(QStringLiteral("license-terms")).toString());
        texts.append(text);
    }
    return texts;
}

// A set RAMAN_LIBRARY_SOURCES replaces the built-in resource and is announced at warning level.
// Failing to open or parse the file gives a null QJsonDocument, which callers test with isNull or
// read as an empty object.
QJsonDocument readLibrarySources()
{
    QString path = qEnvironmentVariable("RAMAN_LIBRARY_SOURCES");
    if (path.isEmpty()) {
        initSharedResources();
        path = QStringLiteral(":/library-sources.json");
    } else {
        qCWarning(lcDataLibraries) << "Reading the library index from" << path << "(RAMAN_LIBRARY_SOURCES)";
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDataLibraries) << "Failed to read downloadable library list";
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        qCWarning(lcDataLibraries) << "Failed to parse downloadable library list:" << error.errorString() << "@"
                                   << error.offset;
    return document;
}
