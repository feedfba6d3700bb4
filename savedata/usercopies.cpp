/*
 * Keeps, per measurement folder, a JSON record of the read-only copies that replace the user's
 * files in the backups, and makes those copies. readFor loads the record from a file named by a
 * SHA-1 of the folder path. separate then walks the files a store carried: each backup file that
 * still shares its inode with the live file gets its own copy through makeCopy, which is noted in
 * the next record. writeFor saves that next record. makeCopy reuses the previous record's copy
 * while both the user's file and that copy still match their stored state, and copies the file
 * afresh otherwise.
 */
#include "usercopies.h"

#include "backups.h"
#include "foldermanifest.h"
#include "foldernames.h"
#include "logcategories.h"
#include "regularfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record is read back only when its user_copies_version equals this; a record of any other
// version reads as empty.
constexpr int recordVersion = 1;

// The file of the record of the measurement folder folder; empty without backups.
QString recordPath(const QString &folder)
{
    const QString base = backupBasePath();
    if (base.isEmpty())
        return QString();
    // The hex SHA-1 of the folder's UTF-8 path gives each folder a fixed file name without
    // slashes, whatever characters the path holds.
    const QByteArray key = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex();
    return base + QStringLiteral("user-copies/") + QString::fromLatin1(key) + QStringLiteral(".json");
}

// True for a relative path whose every part stays in its folder.
bool staysBelow(const QString &path)
{
    // Each part between slashes is judged on its own by staysInFolder; readFor drops any entry
    // whose copy path fails this, so such a path is never followed.
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::all_of(parts.begin(), parts.end(), staysInFolder);
}

bool statusOf(const QString &path, struct stat *status)
{
    // This uses lstat, so a symbolic link is described itself and not its target, and S_ISREG and
    // sameFile then see the link.
    return ::lstat(QFile::encodeName(path).constData(), status) == 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    // Device and inode together identify a file, so two hard links to one file compare equal.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives the file at path the permissions of the file with status, less the write permission.
bool makeReadOnly(const QString &path, const struct stat &status)
{
    // Keeps all permission bits, including setuid, setgid and sticky (07777), and clears the three
    // write bits; for example, mode 0664 becomes 0444.
    return ::chmod(QFile::encodeName(path).constData(), status.st_mode & 07777 & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
           == 0;
}

// Gives the copy at path the permissions of the file with status, less the
// write permission, and its times.
bool makeReadOnlyLike(const QString &path, const struct stat &status)
{
    // Access and modification times, in the order utimensat takes them, so that the copy carries
    // the original's times.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return makeReadOnly(path, status) && ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

UserFileCopies UserFileCopies::readFor(const QString &folder)
{
    UserFileCopies record;
    const QString path = recordPath(folder);
    QByteArray content;
    // A missing backup base or a failed read gives the empty record, so every file then gets a
    // fresh copy.
    if (path.isEmpty() || !readBoundedRegularFile(path, maxTextFileBytes, &content))
        return record;
    const QJsonObject root = QJsonDocument::fromJson(content).object();
    // Invalid JSON yields an empty object whose version reads as 0, so it returns empty here, as
    // does a record stored for another folder under the same name.
    if (root.value(QStringLiteral("user_copies_version")).toInt() != recordVersion
        || root.value(QStringLiteral("folder")).toString() != folder)
        return record;
    const QJsonObject files = root.value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QString copy = entry.value(QStringLiteral("copy_path")).toString();
        // Entries whose copy path leaves its folder are dropped; each kept entry holds the user's
        // file state, the copy path and the copy's state.
        if (staysBelow(copy))
            record.m_copies.insert(it.key(), {storedFileFromJson(entry.value(QStringLiteral("file")).toObject()), copy,
                                              storedFileFromJson(entry.value(QStringLiteral("copy")).toObject())});
    }
    return record;
}

bool UserFileCopies::writeFor(const QString &folder) const
{
    const QString path = recordPath(folder);
    // Without backups nothing can be written, so this succeeds only when there is nothing to
    // record.
    if (path.isEmpty())
        return m_copies.isEmpty();
    // An empty record is stored as no file at all.
    if (m_copies.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    QJsonObject files;
    for (auto it = m_copies.cbegin(); it != m_copies.cend(); ++it) {
        files.insert(it.key(), QJsonObject{{QStringLiteral("file"), storedFileToJson(it->original)},
                                           {QStringLiteral("copy_path"), it->path},
                                           {QStringLiteral("copy"), storedFileToJson(it->copy)}});
    }
    const QJsonObject root{{QStringLiteral("user_copies_version"), recordVersion},
                           {QStringLiteral("folder"), folder},
                           {QStringLiteral("files"), files}};
    // QSaveFile writes to a temporary file and replaces the record only on commit, so a failed
    // write leaves the previous record whole.
    QSaveFile record(path);
    return QDir().mkpath(QFileInfo(path).path()) && record.open(QIODevice::WriteOnly)
           && record.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) >= 0 && record.commit();
}

void UserFileCopies::separate(const QString &backup, const QVector<QPair<QString, QString>> &carried,
                              const QString &live, UserFileCopies *next) const
{
    // The cleaned base with exactly one trailing slash, so that the prefix test and mid() below
    // yield a path relative to it.
    const QString base = QDir::cleanPath(backupBasePath()) + QLatin1Char('/');
    for (const auto &[from, to] : carried) {
        const QString backupFile = backup + QLatin1Char('/') + from;
        struct stat status;
        struct stat liveStatus;
        // Only regular files are separated; a vanished entry, a link or a folder is left as it is.
        if (!statusOf(backupFile, &status) || !S_ISREG(status.st_mode))
            continue;
        // When the backup file is not the same inode as the live file, the two are already
        // separate, so the backup file only loses its write bits.
        if (!statusOf(live + QLatin1Char('/') + to, &liveStatus) || !sameFile(status, liveStatus)) {
            // A copy went into the new folder (or the backup is one): the backup's file is its own.
            if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && !makeReadOnly(backupFile, status))
                qCInfo(lcDataIo) << "the backup" << backupFile << "keeps its write permission";
            continue;
        }
        const QFileInfo info(backupFile);
        // A hidden sibling with a random suffix in the same folder, so the rename below replaces
        // the backup file in one step on the same file system.
        const QString fresh = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".copy-")
                              + QString::number(QRandomGenerator::global()->generate());
        // On any failure the temporary is removed and the backup keeps sharing the user's file;
        // nothing is recorded for it.
        if (!makeCopy(from, backupFile, status, fresh)
            || std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(backupFile).constData()) != 0) {
            QFile::remove(fresh);
            qCWarning(lcDataIo) << "the backup" << backupFile << "shares the file of the user instead of a copy";
            continue;
        }
        struct stat copy;
        // The copy is recorded only when the backup lies under the base, because the record stores
        // paths relative to it; the copy's status is taken after the rename.
        if (QDir::cleanPath(backupFile).startsWith(base) && statusOf(backupFile, &copy))
            next->m_copies.insert(to, {storedFileOf(status), QDir::cleanPath(backupFile).mid(base.size()),
                                       storedFileOf(copy)});
    }
}

bool UserFileCopies::makeCopy(const QString &name, const QString &path, const struct stat &status,
                              const QString &destination) const
{
    // Reuse needs a recorded copy for this name whose stored user's-file state equals the present
    // status, meaning the file is unchanged since that copy was made.
    const auto recorded = m_copies.constFind(name);
    if (recorded != m_copies.cend() && recorded->original == storedFileOf(status)) {
        const QString previous = QDir::cleanPath(backupBasePath() + QLatin1Char('/') + recorded->path);
        struct stat copy;
        // The previous copy must still be a regular file, must not be the user's file itself, and
        // must be unchanged from its recorded state before it is shared into destination.
        if (statusOf(previous, &copy) && S_ISREG(copy.st_mode) && !sameFile(copy, status)
            && storedFileOf(copy) == recorded->copy
            && shareEntry(AT_FDCWD, QFile::encodeName(previous).constData(), destination)) {
            struct stat put;
            // When destination is the same inode as the previous copy, it already has the
            // read-only mode and times; otherwise shareEntry produced a separate file, which still
            // needs them.
            return (statusOf(destination, &put) && sameFile(put, copy)) || makeReadOnlyLike(destination, status);
        }
    }
    // For a new or changed file, or when there is no usable previous copy, a fresh copy of path is
    // made and given the original's permissions without write bits, and its times.
    return copyEntry(AT_FDCWD, QFile::encodeName(path).constData(), destination) && makeReadOnlyLike(destination, status);
}
