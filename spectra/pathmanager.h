#pragma once

#include <QJsonDocument>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

// One reference-library folder.
struct LibraryPathEntry
{
    LibraryPathEntry() = default;
    LibraryPathEntry(const QString &path, bool enabled, bool system, bool installable, const QVariantMap &info);

    QString path;
    bool enabled = false;
    bool system = false;      // a standard folder found in the default library folder
    bool installable = false; // a library of the index that is not installed yet
    QVariantMap info;         // that library's object from the index
};

// The process-wide record of the library folders, the save folder and the
// mineral picture folder, kept in the settings group "Paths".
class PathManager
{
public:
    struct DefaultFolders
    {
        QString libraries;
        QString pictures;
        QString save;
    };

    static PathManager *instance();
    // Defaults next to the program and in the generic data location.
    static DefaultFolders standardDefaultFolders();

    // Reads the settings, adds the standard library folders found in
    // defaults.libraries and creates the save and picture folders.
    explicit PathManager(const DefaultFolders &defaults);
    PathManager(const PathManager &) = delete;
    PathManager &operator=(const PathManager &) = delete;

    QVector<LibraryPathEntry> libraryPaths() const;
    void setLibraryPaths(const QVector<LibraryPathEntry> &paths);
    QString savePath() const;
    void setSavePath(const QString &path);

    QString calibrationFilePath() const;
    // The built-in chemistry tables, in the order in which they are combined.
    QStringList chemistryFiles() const;
    QString nicePicJpgPath() const;
    QString nicePicJsonPath() const;
    // The folder "examples" beside the program's folder, as joined text (not cleaned).
    QString examplesPath() const;

    QVector<LibraryPathEntry> installableLibraries() const;
    QStringList vendorLicenseTexts(const QSet<QString> &vendorIds, const QString &textTemplate) const;

private:
    void addStandardLibraryFolders(const QString &defaultLibraryFolder);
    void logPaths() const;

    mutable QReadWriteLock m_lock;
    QVector<LibraryPathEntry> m_libraryPaths;
    QString m_savePath;
    QString m_picturePath; // fixed after construction, read without the lock
};

// The built-in index of installable libraries (":/library-sources.json"), or
// the JSON file named by the environment variable RAMAN_LIBRARY_SOURCES.
QJsonDocument readLibrarySources();
