/*
 * Replaces a measurement folder with a newly written one so that a killed process never leaves it
 * half written, and tidies up after stores that were killed. A store makes a locked staging
 * folder, renames it complete under its inode number, then either exchanges it with the old folder
 * in one renameat2 call and backs the old one up, or moves the old folder to the backups before
 * moving the new one in. Every file system step first asks storeStepAllowed by its name, so a step
 * can be refused. The tidying functions find leftovers by their hidden names, skip those they
 * cannot lock, and finish or remove the rest.
 */
#include "folderswap.h"

#include "backups.h"
#include "folderlock.h"
#include "folderretirement.h"
#include "logcategories.h"
#include "storesteps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
// Lets the exchange build against headers that lack the flag; a kernel that rejects it is reported
// as Unsupported by exchangeFolders.
#define RENAME_EXCHANGE (1 << 1)
#endif

StoreStepHook storeStepHook = nullptr;

namespace {

// The name parts of the hidden folders. Leftover::kind points at these arrays, so a kind is
// compared by pointer, never by its text.
const char savingKind[] = "saving-";
const char completeKind[] = "new-";
const char asideKind[] = "old-";

// A hidden folder found beside a target; number is the digits after the kind: the inode for a new-
// folder, a random number for the other kinds, and 0 when the digits overflow.
struct Leftover
{
    QString path;
    const char *kind;
    quint64 number;
};

// ".M." beside target M, which the hidden folders of its stores start with.
QString hiddenPrefix(const QString &target)
{
    // Example: target "/data/M" gives "/data/.M.".
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
}

// The hidden folders of stores of target, of every kind.
QVector<Leftover> leftovers(const QString &target)
{
    const QFileInfo info(target);
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    QVector<Leftover> found;
    // A target path ending in a slash has no file name; the prefix would then be "..", matching
    // names that belong to no target.
    if (info.fileName().isEmpty())
        return found;
    const QStringList names
        = QDir(info.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        // The three kinds begin with different letters, so a name matches at most one of them and
        // is added once.
        for (const char *kind : {savingKind, completeKind, asideKind}) {
            const QString rest = name.mid(prefix.size());
            const QString number = rest.mid(int(qstrlen(kind)));
            // Example for target M: ".M.new-1234" gives kind new- and number 1234, while ".M.new-"
            // and ".M.new-12a" are skipped.
            if (!rest.startsWith(QLatin1String(kind)) || number.isEmpty()
                || !std::all_of(number.begin(), number.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
                continue;
            found.append({info.path() + QLatin1Char('/') + name, kind, number.toULongLong()});
        }
    }
    return found;
}

// True for a complete new folder, false for the old folder an exchange put under its name.
bool isNewFolder(const Leftover &folder)
{
    // After an exchange the old folder sits under the new- name as well but keeps its own inode,
    // so only the folder whose inode equals the number in its name is the new one.
    return folder.kind == completeKind && inodeOf(folder.path) == folder.number;
}

// Draws random numbers until the name is free; exists() and the caller's later mkdir or rename are
// separate steps, so callers must handle that step failing.
QString freeHiddenName(const QString &target, const char *kind)
{
    QString path;
    do {
        path = hiddenPrefix(target) + QLatin1String(kind) + QString::number(QRandomGenerator::global()->generate());
    } while (QFileInfo::exists(path));
    return path;
}

// False both when the step is refused and when the rename fails, so callers roll back the same way
// in either case.
bool renameStep(const char *step, const QString &from, const QString &to)
{
    return storeStepAllowed(step) && QDir().rename(from, to);
}

// Unsupported sends the caller down the rename path; Failed makes it give up with target
// untouched.
enum class Exchange { Done, Failed, Unsupported };

// Swaps the folders a and b in one step of the file system.
Exchange exchangeFolders(const char *step, const QString &a, const QString &b)
{
    // A refused step reports Unsupported, so the caller takes the rename path instead of failing.
    if (!storeStepAllowed(step))
        return Exchange::Unsupported;
#ifdef SYS_renameat2
    // renameat2 is reached through syscall, so only kernel support is needed, not a C library
    // wrapper.
    if (::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                  QFile::encodeName(b).constData(), RENAME_EXCHANGE)
        == 0)
        return Exchange::Done;
    // These errors come from kernels or file systems without exchange support; any other error,
    // such as a missing path, is a real failure.
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? Exchange::Unsupported : Exchange::Failed;
#else
    return Exchange::Unsupported;
#endif
}

bool moveIn(const QString &folder, const QString &target)
{
    if (renameStep("move in", folder, target))
        return true;
    qCWarning(lcDataIo) << "failed to move new save data from" << folder << "to" << target;
    return false;
}

// Moves folder to a free ".M.old-N"; empty when that fails.
QString moveAside(const QString &folder, const QString &target)
{
    // The aside name is built from target, not from folder, so leftovers() of target finds it if
    // the removal is cut short.
    const QString aside = freeHiddenName(target, asideKind);
    if (renameStep("move aside", folder, aside))
        return aside;
    qCWarning(lcDataIo) << "failed to move old save data out of the way:" << folder;
    return QString();
}

void removeAside(const QString &aside)
{
    if (!storeStepAllowed("remove aside") || !QDir(aside).removeRecursively())
        qCWarning(lcDataIo) << "failed to remove old save directory" << aside;
}

// Removes folder under a ".M.old-N" name, so that a removal stopped midway
// leaves nothing that passes for a measurement.
void discard(const QString &folder, const QString &target)
{
    const QString aside = moveAside(folder, target);
    if (!aside.isEmpty())
        removeAside(aside);
}

// Backs up the old folder that an exchange put at old (target holds the new one).
bool backUpExchanged(const QString &old, const QString &target, const QString &backup)
{
    // Renamed: the old folder has already left the new- name. Copied: the copy is in the backups,
    // so the original still has to go.
    switch (moveToBackup(old, backup)) {
    case BackupMove::Renamed:
        return true;
    case BackupMove::Copied:
        discard(old, target);
        return true;
    case BackupMove::Failed:
        break;
    }
    // With no backup, the folders are exchanged back to restore target, and the new content is
    // discarded; if that fails, target keeps the new content and the old folder stays under the
    // new- name, where finishInterruptedStores backs it up.
    if (exchangeFolders("exchange back", old, target) == Exchange::Done)
        discard(old, target);
    else
        qCCritical(lcDataIo) << "failed to move old save data back from" << old << "to" << target;
    return false;
}

// The swap where the system cannot exchange folders: the old folder goes to
// the backups first. A store killed in between leaves target missing, which
// the next load or store of it mends.
bool replaceByRenames(const QString &complete, const QString &target, const QString &backup)
{
    const BackupMove move = moveToBackup(target, backup);
    if (move == BackupMove::Failed) {
        discard(complete, target);
        return false;
    }
    // A copied old folder is only moved aside, and removed once the new one is in place.
    const QString previous = move == BackupMove::Copied ? moveAside(target, target) : backup;
    if (previous.isEmpty()) {
        discard(complete, target);
        return false;
    }
    // When the old folder was renamed, previous is the backup path itself, so nothing is left to
    // remove.
    if (moveIn(complete, target)) {
        if (move == BackupMove::Copied)
            removeAside(previous);
        return true;
    }
    // previous is the backup for a rename and the aside folder for a copy; either way it goes back
    // to target before the new folder is discarded.
    if (renameStep("move back", previous, target))
        discard(complete, target);
    else
        qCCritical(lcDataIo) << "failed to move old save data back from" << previous << "to" << target;
    return false;
}

// True for a folder a store may have left: empty, or with a piece of a measurement in it.
bool looksLikeStoreFolder(const QString &path)
{
    // A hidden folder holding anything else does not by itself make its target one to tidy.
    const QDir folder(path);
    return folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
           || folder.exists(QStringLiteral("metadata.json")) || folder.exists(QStringLiteral("Location1"))
           || folder.exists(QStringLiteral("Overview.jpg"));
}

// The measurement folders of folder that stores left hidden folders for.
QStringList targetsWithLeftovers(const QString &folder)
{
    // The greedy group takes the longest target name: ".a.b.new-1" gives target "a.b".
    static const QRegularExpression hidden(QStringLiteral("^\\.(.+)\\.(?:saving|new|old)-[0-9]+$"));
    QStringList targets;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = hidden.match(name);
        if (!match.hasMatch() || !looksLikeStoreFolder(folder + QLatin1Char('/') + name))
            continue;
        const QString target = folder + QLatin1Char('/') + match.captured(1);
        // Several hidden folders of one target list it once, since finishInterruptedStores handles
        // all of them together.
        if (!targets.contains(target))
            targets.append(target);
    }
    return targets;
}

void removeLeftover(const QString &path)
{
    if (!storeStepAllowed("remove leftover") || !QDir(path).removeRecursively())
        qCWarning(lcDataIo) << "failed to remove what an interrupted store left:" << path;
}

} // namespace

quint64 inodeOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

QString createStagingFolder(const QString &target, std::optional<FolderLock> &lock)
{
    // Another store's tidying may take a new folder for a leftover until it
    // is locked; such a folder is gone once the lock is had.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString path = freeHiddenName(target, savingKind);
        // mkdir also fails when the name was taken after freeHiddenName checked it; this gives up
        // without a retry.
        if (!QDir().mkdir(path))
            return QString();
        lock.emplace(path, FolderLock::Wait);
        if (lock->isLocked() && QFileInfo::exists(path))
            return path;
        lock.reset();
    }
    // Three attempts whose folder disappeared before the lock was had end with an empty path and
    // lock reset.
    return QString();
}

bool replaceKeepingBackup(const QString &staging, const QString &target, QString *backupPath)
{
    // The rename keeps the inode, which names the folder: inode 5021 for target M gives
    // ".M.new-5021".
    const QString complete = hiddenPrefix(target) + QLatin1String(completeKind) + QString::number(inodeOf(staging));
    if (!renameStep("mark complete", staging, complete)) {
        qCWarning(lcDataIo) << "failed to mark new save data complete:" << staging;
        // The folder never got its complete name, so it is removed directly rather than through
        // discard.
        QDir(staging).removeRecursively();
        return false;
    }
    // With no old folder there is nothing to back up, so the new folder is simply renamed in.
    if (!QFileInfo::exists(target)) {
        if (moveIn(complete, target))
            return true;
        discard(complete, target);
        return false;
    }
    const QFileInfo info(target);
    const QString backup = newOverwrittenBackupPath(info.path(), info.fileName());
    if (backup.isEmpty()) {
        discard(complete, target);
        return false;
    }
    // Written before the swap, so after a failure *backupPath may hold a path that nothing was
    // moved to.
    if (backupPath)
        *backupPath = backup;
    // Held for the whole swap, so tidying by another store leaves the old folder alone while its
    // name changes.
    const FolderLock oldLock(target, FolderLock::Wait);
    // complete and target trade names: on Done, complete's path holds the old folder and target
    // holds the new one.
    switch (exchangeFolders("exchange", complete, target)) {
    case Exchange::Done:
        return backUpExchanged(complete, target, backup);
    case Exchange::Unsupported:
        return replaceByRenames(complete, target, backup);
    case Exchange::Failed:
        break;
    }
    qCWarning(lcDataIo) << "failed to exchange" << target << "with the new save data" << complete;
    discard(complete, target);
    return false;
}

QString moveToOverwrittenBackups(const QString &folder)
{
    const QFileInfo info(folder);
    const QString backup = newOverwrittenBackupPath(info.path(), info.fileName());
    if (backup.isEmpty())
        return QString();
    const FolderLock lock(folder, FolderLock::Wait);
    switch (moveToBackup(folder, backup)) {
    case BackupMove::Renamed:
        return backup;
    case BackupMove::Copied:
        // discard names the aside folder after folder itself, giving ".A.old-N" beside it.
        discard(folder, folder);
        return backup;
    case BackupMove::Failed:
        break;
    }
    return QString();
}

void finishInterruptedSwap(const QString &target)
{
    // An existing target means the swap finished or never began; its leftovers are left to
    // finishInterruptedStores.
    if (QFileInfo::exists(target))
        return;
    QVector<Leftover> candidates = leftovers(target);
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [](const Leftover &folder) { return !isNewFolder(folder); }),
                     candidates.end());
    // Newest modification time first, so when several stores were killed the latest content wins.
    std::sort(candidates.begin(), candidates.end(), [](const Leftover &a, const Leftover &b) {
        return QFileInfo(a.path).lastModified() > QFileInfo(b.path).lastModified();
    });
    for (const Leftover &folder : qAsConst(candidates)) {
        // A folder held by a live store is skipped instead of waited for.
        const FolderLock lock(folder.path, FolderLock::TryOnly);
        if (!lock.isLocked())
            continue;
        qCInfo(lcDataIo) << "finishing an interrupted store: moving" << folder.path << "to" << target;
        // Stops at the first folder moved in; a failed rename goes on to the next older one.
        if (renameStep("finish swap", folder.path, target))
            return;
        qCWarning(lcDataIo) << "failed to move new save data from" << folder.path << "to" << target;
    }
}

void finishInterruptedStores(const QString &target)
{
    finishInterruptedSwap(target);
    const QFileInfo info(target);
    // Runs after the swap, so a folder just moved in is no longer among the leftovers.
    for (const Leftover &folder : leftovers(target)) {
        const FolderLock lock(folder.path, FolderLock::TryOnly);
        if (!lock.isLocked())
            continue;
        // saving- folders are unfinished and old- folders half removed, so both are deleted.
        if (folder.kind != completeKind) {
            qCInfo(lcDataIo) << "removing what an interrupted store left:" << folder.path;
            removeLeftover(folder.path);
            continue;
        }
        qCInfo(lcDataIo) << "backing up what an interrupted store left:" << folder.path;
        const QString backup = newOverwrittenBackupPath(info.path(), info.fileName());
        // A renamed folder needs nothing more; when the backup fails, the folder stays for a later
        // tidy.
        if (!backup.isEmpty() && moveToBackup(folder.path, backup) == BackupMove::Copied)
            discard(folder.path, target);
    }
}

void finishInterruptedStoresIn(const QString &folder)
{
    if (folder.isEmpty())
        return;
    for (const QString &target : targetsWithLeftovers(QDir::cleanPath(folder)))
        finishInterruptedStores(target);
    // Retirements come after the stores, once an interrupted swap has put the new folder in place,
    // which a retirement needs.
    finishInterruptedRetirementsIn(QDir::cleanPath(folder));
}
