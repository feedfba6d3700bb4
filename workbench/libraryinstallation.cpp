/*
 * Installs a library from a downloaded zip archive without touching the live folder until the end.
 * installLibraryArchive first checks every top-level entry's name and declared size in
 * filesToExtract, before anything is written. Only then does it copy the accepted files into a
 * hidden staging folder beside the library folder and build the cache there. Finally,
 * replaceInstallation swaps the staging folder in through renames. The file also derives the
 * hidden download path, removes the hidden siblings that an interrupted run leaves behind, and
 * decides which entry names may become files in the folder.
 */
#include "libraryinstallation.h"

#include "librarycache.h"
#include "libraryfilenames.h"
#include "logcategories.h"
#include "ramanlibraryspectrum.h"

#include <KZip>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace {

const QString archiveName = QStringLiteral("data.zip");
// Each read in extractFile asks for at most 1 MiB (1 << 20 bytes), so memory use stays flat
// however large a file is.
constexpr qint64 copyBlockBytes = 1 << 20;

// A new empty hidden folder beside the library folder, on the same drive, so
// that the finished installation can be renamed into place.
std::unique_ptr<QTemporaryDir> newStagingFolder(const QString &folder, const InstallationReport &report)
{
    const QFileInfo info(folder);
    // QTemporaryDir replaces the trailing XXXXXX with random characters. For example,
    // "/data/libs/minerals" gives "/data/libs/.minerals.installing-a1B2c3".
    auto staging = std::make_unique<QTemporaryDir>(info.path() + QStringLiteral("/.") + info.fileName()
                                                   + QStringLiteral(".installing-XXXXXX"));
    if (!staging->isValid()) {
        report(QStringLiteral("Failed to create a folder for the installation beside '%1': %2")
                   .arg(folder, staging->errorString()),
               2);
        return nullptr;
    }
    // Keeps the access rights of the folder it replaces.
    if (info.isDir())
        QFile::setPermissions(staging->path(), info.permissions());
    return staging;
}

// Moves the archive into staging as "data.zip" and puts the complete
// installation in place of folder. On failure folder and the archive are as
// they were.
bool replaceInstallation(const QString &staging, const QString &folder, const QString &archivePath,
                         const InstallationReport &report)
{
    const QString stagedArchive = staging + QLatin1Char('/') + archiveName;
    // For example, "/data/libs/.minerals.installing-a1B2c3-old". Only the last rename below
    // touches this path, so removeInstallationLeftovers never matches it.
    const QString aside = staging + QStringLiteral("-old");
    const auto fail = [&](const QString &what) {
        report(QStringLiteral("Failed to replace '%1': %2").arg(folder, what), 2);
        return false;
    };
    // The archive goes in first, so the staging folder is complete before the old folder is
    // touched.
    if (!QFile::rename(archivePath, stagedArchive))
        return fail(QStringLiteral("cannot move the archive"));
    if (!QDir().rename(folder, aside)) {
        // Puts the archive back under its download name, so the caller finds it where it was.
        QFile::rename(stagedArchive, archivePath);
        return fail(QStringLiteral("cannot move the old installation aside"));
    }
    if (!QDir().rename(staging, folder)) {
        // Tries to restore the old folder; the archive is put back only once the old folder is
        // back in place.
        if (QDir().rename(aside, folder))
            QFile::rename(stagedArchive, archivePath);
        else
            qCCritical(lcDataLibraries) << "failed to move the old installation back from" << aside << "to" << folder;
        return fail(QStringLiteral("cannot move the new installation in"));
    }
    // Failing to delete the old copy is only logged, because the new installation is already in
    // place by then.
    if (!QDir(aside).removeRecursively())
        qCWarning(lcDataLibraries) << "failed to remove the old installation" << aside;
    return true;
}

// Refuses an entry of the archive with the reason.
bool refuseEntry(const QString &name, const QString &reason, const InstallationReport &report)
{
    report(QStringLiteral("Refusing to extract archive entry '%1': %2").arg(name, reason), 2);
    return false;
}

// Every file below dir, by its path in the archive starting with prefix.
void collectFilePaths(const KArchiveDirectory &dir, const QString &prefix, QStringList *paths)
{
    // Recurses into every folder, so files at any depth get their full path under prefix.
    for (const QString &name : dir.entries()) {
        const KArchiveEntry *entry = dir.entry(name);
        const QString path = prefix + name;
        if (entry->isDirectory())
            collectFilePaths(*static_cast<const KArchiveDirectory *>(entry), path + QLatin1Char('/'), paths);
        else
            paths->append(path);
    }
}

// Names the files of an entry ".." (paths such as "../name"), which would lie
// outside the library folder; they are not installed.
void reportEntriesOutside(const KArchiveDirectory &parent, const InstallationReport &report)
{
    QStringList paths;
    // The prefix makes each reported path show that it lies above the library folder.
    collectFilePaths(parent, QStringLiteral("../"), &paths);
    for (const QString &path : qAsConst(paths))
        report(QStringLiteral("Skipping archive entry '%1': it lies outside the library folder").arg(path), 2);
}

// The files of root that the installation takes, in the order the archive
// lists them, once their names and the sizes they declare are all
// acceptable; false otherwise, with the entry named in report.
bool filesToExtract(const KArchiveDirectory &root, qint64 archiveBytes, const InstallationReport &report,
                    QVector<const KArchiveFile *> *files)
{
    // Running total of declared sizes, checked against both limits after each file.
    qint64 unpacked = 0;
    for (const QString &name : root.entries()) {
        const KArchiveEntry *entry = root.entry(name);
        // Folders are not entered; one leading out of the library is named.
        if (entry->isDirectory() && name == QLatin1String(".."))
            reportEntriesOutside(*static_cast<const KArchiveDirectory *>(entry), report);
        // Folders and any other non-file entries are skipped, so only top-level files are
        // installed.
        if (!entry->isFile())
            continue;
        if (!isInstallableFileName(name))
            return refuseEntry(name, QStringLiteral("not a file name of its own"), report);
        const auto *file = static_cast<const KArchiveFile *>(entry);
        if (file->size() < 0)
            return refuseEntry(name, QStringLiteral("it declares no valid size"), report);
        // Written as a subtraction so that a huge declared size cannot overflow the sum. Example:
        // with 1.5 GiB already counted, a 600 MiB file exceeds the 0.5 GiB left, so it is refused.
        if (file->size() > maxLibraryUnpackedBytes - unpacked)
            return refuseEntry(
                name, QStringLiteral("the library would unpack to more than %1 bytes").arg(maxLibraryUnpackedBytes),
                report);
        unpacked += file->size();
        // Example: a 10 MB archive may unpack to at most 1000 MB in total, and the 2 GiB cap
        // applies as well.
        if (unpacked > maxLibraryCompressionRatio * archiveBytes)
            return refuseEntry(
                name,
                QStringLiteral("the archive would unpack to more than %1 times its size").arg(maxLibraryCompressionRatio),
                report);
        files->append(file);
    }
    return true;
}

// Copies the file's data to target, no more than the size it declares.
bool extractFile(const KArchiveFile &file, const QString &target, const InstallationReport &report)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        report(QStringLiteral("Failed to open '%1' for writing: %2").arg(file.name(), out.errorString()), 2);
        return false;
    }
    // When createDevice gives no device, the loop below never runs. The result then passes only
    // when the declared size is 0.
    const std::unique_ptr<QIODevice> in(file.createDevice());
    const qint64 declared = file.size();
    qint64 copied = 0;
    // The device pointer never changes, so this only guards against a null device; the loop ends
    // through break or return.
    while (in) {
        // One byte past the declared size shows data beyond it.
        const QByteArray block = in->read(qMin(copyBlockBytes, declared - copied + 1));
        if (block.isEmpty())
            break;
        // Example: with 10 bytes declared, the first read asks for 11; if all 11 arrive, the entry
        // is refused.
        if (block.size() > declared - copied)
            return refuseEntry(file.name(),
                               QStringLiteral("it holds more data than the %1 bytes it declares").arg(declared), report);
        if (out.write(block) != block.size()) {
            report(QStringLiteral("Failed to write '%1': %2").arg(target, out.errorString()), 2);
            return false;
        }
        copied += block.size();
    }
    // A stream that ends early, or a null device for a non-empty file, ends up here.
    if (copied != declared) {
        report(QStringLiteral("Failed to read '%1' from the archive: %2 of %3 bytes")
                   .arg(file.name())
                   .arg(copied)
                   .arg(declared),
               2);
        return false;
    }
    if (!out.flush()) {
        report(QStringLiteral("Failed to write '%1': %2").arg(target, out.errorString()), 2);
        return false;
    }
    out.close();
    return true;
}

// Names the extracted files whose spectrum came out empty.
void reportFilesWithoutData(const QString &folder, const QStringList &extracted, const FileNameConverter &converter,
                            const InstallationReport &report)
{
    // When nothing is listed, no file-name conversion is done at all.
    const QStringList emptyMembers = emptyLibraryCacheMembers(libraryCacheFilePath(folder));
    if (emptyMembers.isEmpty())
        return;
    QHash<QString, QString> fileOfMember;
    for (const QString &fileName : extracted) {
        RamanLibrarySpectrum entry;
        // Each file name goes through the same converter the cache was built with, so that its
        // cache member name can be derived.
        entry.setInfoFromFileName(converter ? converter(fileName) : fileName);
        fileOfMember.insert(entry.cacheFileName(), fileName);
    }
    for (const QString &member : emptyMembers)
        report(QStringLiteral("No spectrum read from '%1'").arg(fileOfMember.value(member, member)), 2);
}

} // namespace

QString libraryDownloadPath(const QString &folder)
{
    const QFileInfo info(folder);
    // For example, "/data/libs/minerals" gives "/data/libs/.minerals.download.zip".
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".download.zip");
}

void removeInstallationLeftovers(const QString &folder)
{
    const QFileInfo info(folder);
    // Escaped so that characters such as "." or "+" in the folder name match only themselves.
    const QString name = QRegularExpression::escape(info.fileName());
    // The random parts of QSaveFile's and QTemporaryDir's names.
    const QRegularExpression leftover(
        QStringLiteral("^\\.%1\\.(download\\.zip(\\.[A-Za-z0-9]{6})?|installing-[A-Za-z0-9]{6})$").arg(name));
    const QFileInfoList siblings =
        QDir(info.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &sibling : siblings) {
        if (!leftover.match(sibling.fileName()).hasMatch())
            continue;
        // A symbolic link is removed as a file, so the folder it points to is not emptied.
        const bool removed = sibling.isDir() && !sibling.isSymLink() ? QDir(sibling.filePath()).removeRecursively()
                                                                     : QFile::remove(sibling.filePath());
        if (removed)
            qCInfo(lcDataLibraries) << "removed the leftover of an interrupted installation" << sibling.filePath();
        else
            qCWarning(lcDataLibraries) << "failed to remove the leftover of an interrupted installation"
                                       << sibling.filePath();
    }
}

bool isInstallableFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Compared without regard to case, so no entry can stand in for the archive or for any name
    // starting with "cache.tar".
    if (name.compare(archiveName, Qt::CaseInsensitive) == 0
        || name.startsWith(QLatin1String("cache.tar"), Qt::CaseInsensitive))
        return false;
    for (const QChar c : name) {
        const ushort code = c.unicode();
        // Rejects control characters below 0x20 and DEL (0x7F), as well as path and drive
        // separators.
        if (code < 0x20 || code == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

bool installLibraryArchive(const LibraryPathEntry &library, const QString &archivePath, const InstallationReport &report,
                           const std::atomic<bool> &cancelled)
{
    const QString &folder = library.path;
    const auto reportCancelled = [&] {
        report(QStringLiteral("Installation cancelled: %1").arg(folder), 2);
        return false;
    };
    // An installation cancelled while it was still queued returns before the archive is opened.
    if (cancelled)
        return reportCancelled();

    report(QStringLiteral("Extracting: %1").arg(archivePath), 0);
    KZip zip(archivePath);
    if (!zip.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("Failed to open zip file '%1': %2").arg(archivePath, zip.errorString()), 2);
        return false;
    }
    const KArchiveDirectory *root = zip.directory();
    const QStringList topEntries = root->entries();
    // A lone top folder is unwrapped. For example, "minerals/a.txt" and "minerals/b.txt" are
    // installed as "a.txt" and "b.txt". A lone ".." folder is not unwrapped.
    if (topEntries.size() == 1 && root->entry(topEntries.first())->isDirectory()
        && topEntries.first() != QLatin1String(".."))
        root = static_cast<const KArchiveDirectory *>(root->entry(topEntries.first()));

    QVector<const KArchiveFile *> files;
    // The ratio limit is measured against the archive's byte count as read from its device.
    if (!filesToExtract(*root, zip.device()->size(), report, &files))
        return false;

    // The new installation is built beside the old one, which stays in use
    // until the new one is complete.
    const std::unique_ptr<QTemporaryDir> staging = newStagingFolder(folder, report);
    if (!staging)
        return false;
    // Every early return below deletes the staging folder along with its QTemporaryDir, leaving
    // the library folder as it was.
    QStringList extracted;
    for (const KArchiveFile *file : qAsConst(files)) {
        if (cancelled)
            return reportCancelled();
        if (!extractFile(*file, staging->filePath(file->name()), report))
            return false;
        extracted.append(file->name());
    }

    const QString handler = library.info.value(QStringLiteral("install-handler")).toString();
    const FileNameConverter converter = fileNameConverterForInstallHandler(handler);
    report(QStringLiteral("Creating cache: '%1'").arg(folder), 0);
    // The cache is built from the staged files and written into the staging folder, so the live
    // folder's cache stays in use until the swap.
    if (!createLibraryCache(staging->path(), staging->path(), converter)) {
        report(QStringLiteral("Failed to create cache for '%1'").arg(folder), 2);
        return false;
    }
    reportFilesWithoutData(staging->path(), extracted, converter, report);
    // This is the last cancellation point; after the swap the installation counts as done.
    if (cancelled)
        return reportCancelled();
    // The archive is closed before replaceInstallation renames its file into the staging folder.
    zip.close();
    if (!replaceInstallation(staging->path(), folder, archivePath, report))
        return false;
    report(QStringLiteral("Cache created for '%1'.").arg(folder), 0);
    return true;
}
