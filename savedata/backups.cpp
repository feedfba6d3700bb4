/*
 * Keeps backups of save data under the application-data location. An old measurement folder about
 * to be overwritten is moved, or copied through a hidden partial folder, into a day folder under
 * "overwritten". Unsaved data is written later on the thread pool into a day folder under
 * "unsaved". Backups are removed by first renaming them to a hidden removing name, and
 * finishBackupRemovalsIn clears what an interrupted removal left. Process-wide atomic counters
 * record failed backups and copies across file systems, and storeFailureText compares the failure
 * count with one taken before a store to choose its message.
 */
#include "backups.h"

#include "copydirectory.h"
#include "folderlock.h"
#include "logcategories.h"
#include "savedata.h"
#include "storesteps.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QWaitCondition>
#include <QtConcurrent>

#include <atomic>

#include <sys/stat.h>

namespace {

constexpr qint64 noFixedDay = 0; // Julian day 0 lies in 4714 BC
// Holds a Julian day, or noFixedDay when the real current date applies; it is atomic so that
// setBackupDate and backupDate need no lock between threads.
std::atomic<qint64> fixedJulianDay{noFixedDay};
// Counts failures of makeBackupFolder and moveToBackup; it is never reset, so callers compare it
// against an earlier reading.
std::atomic<quint64> backupFailures{0};
// Counts successful backup copies across file systems; the post-increment in
// noteCopyAcrossFileSystems makes only the first one warn.
std::atomic<quint64> copiesAcrossFileSystems{0};

// A backup being removed is renamed ".<name>.removing-N" first, so that a
// removal stopped midway leaves nothing that the backup lists show.
const QLatin1String removingKind(".removing-");

// Creates folder together with any missing parents; a failure counts as a backup failure so
// storeFailureText names the backup folder.
bool makeBackupFolder(const QString &folder)
{
    if (QDir().mkpath(folder))
        return true;
    qCWarning(lcDataIo) << "failed to create backup path:" << folder;
    ++backupFailures;
    return false;
}

// Gives the ISO yyyy-MM-dd form of backupDate, which names the day folder.
QString today()
{
    return backupDate().toString(Qt::ISODate);
}

// Runs the unsaved backups on the global thread pool, one at a time per
// target folder. A request for a target that is being written waits; a newer
// request replaces a waiting one, so the folder ends with the latest value.
class UnsavedBackupQueue
{
public:
    static UnsavedBackupQueue &instance()
    {
        static UnsavedBackupQueue queue;
        return queue;
    }

    // The target is the cleaned folder/defaultName path. The insert replaces any job still waiting
    // for that target, and a new worker starts only if none runs for it. For example, if A is
    // being written and B then C are submitted, the worker writes A and then only C.
    void submit(const QString &folder, const SaveData &data)
    {
        const QString target = QDir::cleanPath(folder + QLatin1Char('/') + data.defaultName());
        QMutexLocker locker(&m_mutex);
        m_waiting.insert(target, {folder, data});
        if (m_running.contains(target))
            return;
        m_running.insert(target);
        QtConcurrent::run([this, target] { work(target); });
    }

    // Returns once no backup of target is waiting or being written.
    void finish(const QString &target)
    {
        QMutexLocker locker(&m_mutex);
        // The loop repeats the check because wakeAll also wakes waiters for other targets.
        while (m_running.contains(target))
            m_idle.wait(&m_mutex);
    }

    // Drops the waiting backup of target and returns once none is being written.
    void cancel(const QString &target)
    {
        QMutexLocker locker(&m_mutex);
        m_waiting.remove(target);
        while (m_running.contains(target))
            m_idle.wait(&m_mutex);
    }

private:
    struct Job
    {
        QString folder;
        SaveData data;
    };

    // Unlocks during each store so that submit can queue a newer job meanwhile. The empty check
    // and the removal from m_running happen under one lock, so a job submitted in between cannot
    // be left without a worker.
    void work(const QString &target)
    {
        QMutexLocker locker(&m_mutex);
        while (m_waiting.contains(target)) {
            Job job = m_waiting.take(target);
            locker.unlock();
            job.data.storeToFolder(job.folder, job.data.defaultName(), SaveData::allSectors);
            locker.relock();
        }
        m_running.remove(target);
        m_idle.wakeAll();
    }

    QMutex m_mutex;
    QWaitCondition m_idle;
    QHash<QString, Job> m_waiting; // by target folder
    QSet<QString> m_running;       // target folders being written
};

// Removes the hidden copies in folder that a killed store left unfinished
// (no store holds their lock any more).
void removeAbandonedCopies(const QString &folder)
{
    const QStringList names
        = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".partial")))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // The lock is only obtained when no live store holds it, so a copy still being written is
        // left alone.
        const FolderLock lock(path, FolderLock::TryOnly);
        if (lock.isLocked() && !QDir(path).removeRecursively())
            qCWarning(lcDataIo) << "failed to remove unfinished backup copy" << path;
    }
}

// Copies folder to backup under a hidden temporary name beside it, renamed
// to backup only when complete.
bool copyToBackup(const QString &folder, const QString &backup)
{
    const QFileInfo info(backup);
    removeAbandonedCopies(info.path());
    // For a backup ".../x-backup7", the partial folder is ".../.x-backup7.partial".
    const QString partial = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".partial");
    // Fails if that partial folder already exists, for example while another store still holds it.
    if (!QDir().mkdir(partial))
        return false;
    // Held for the whole copy, so removeAbandonedCopies in another store skips this folder until
    // the function returns.
    const FolderLock lock(partial, FolderLock::Wait);
    // The rename comes only after a complete copy, so the backup name never shows a half-written
    // folder; any failed step removes the partial copy.
    if (copyDirectory(folder, partial) && storeStepAllowed("complete backup") && QDir().rename(partial, backup))
        return true;
    QDir(partial).removeRecursively();
    return false;
}

// True when folder and the folder that takes backup lie on different file systems.
bool onOtherFileSystem(const QString &folder, const QString &backup)
{
    struct stat folderStatus;
    struct stat backupsStatus;
    // Compares the device of folder with that of the backup's parent; if either stat fails the
    // result is false and no warning follows.
    return ::stat(QFile::encodeName(folder).constData(), &folderStatus) == 0
           && ::stat(QFile::encodeName(QFileInfo(backup).path()).constData(), &backupsStatus) == 0
           && folderStatus.st_dev != backupsStatus.st_dev;
}

// Says once per process that the backups cannot share the measurement's files.
void noteCopyAcrossFileSystems(const QString &folder)
{
    if (copiesAcrossFileSystems++ == 0) {
        qCWarning(lcDataIo) << "the backups" << backupBasePath()
                            << "lie on another file system than the measurements in" << QFileInfo(folder).path()
                            << ": every save copies the old folder there instead of sharing its files";
    }
}

} // namespace

QDate backupDate()
{
    // Loaded once so that the check and the conversion use the same value.
    const qint64 day = fixedJulianDay;
    return day == noFixedDay ? QDate::currentDate() : QDate::fromJulianDay(day);
}

void setBackupDate(const QDate &date)
{
    fixedJulianDay = date.isValid() ? date.toJulianDay() : noFixedDay;
}

QString backupBasePath()
{
    // Empty when the platform gives no writable location; every caller treats that as having no
    // backups.
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return location.isEmpty() ? QString() : location + QStringLiteral("/backups/");
}

QString newOverwrittenBackupPath(const QString &parentFolder, const QString &name)
{
    const QString base = backupBasePath();
    if (base.isEmpty()) {
        qCWarning(lcDataIo) << "no application-data location for the backups";
        return QString();
    }
    const QString folder = base + QStringLiteral("/overwritten/%1/").arg(today());
    if (!makeBackupFolder(folder))
        return QString();
    // Seeded with the parent folder's hash and the current time; the loop draws
    // "<name>-backup<number>" names until one is unused.
    QRandomGenerator generator(qHash(parentFolder) ^ static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    QString path;
    do {
        path = QDir::cleanPath(folder + name + QStringLiteral("-backup") + QString::number(generator.generate()));
    } while (QFileInfo::exists(path));
    return path;
}

BackupMove moveToBackup(const QString &folder, const QString &backup)
{
    qCDebug(lcDataIo) << "moving old data from" << folder << "to" << backup << "before overwriting save data";
    // The rename is tried first; only if it fails is the folder copied, and in that case the
    // original folder is not removed here.
    if (storeStepAllowed("move to backup") && QDir().rename(folder, backup))
        return BackupMove::Renamed;
    qCInfo(lcDataIo) << "failed to move directory to its backup location, trying copy/remove";
    // Checked before the copy, but it is only reported when the copy succeeds.
    const bool otherFileSystem = onOtherFileSystem(folder, backup);
    if (copyToBackup(folder, backup)) {
        if (otherFileSystem)
            noteCopyAcrossFileSystems(folder);
        return BackupMove::Copied;
    }
    qCWarning(lcDataIo) << "failed to back up old save data, leaving it in place:" << folder;
    ++backupFailures;
    return BackupMove::Failed;
}

quint64 failedBackups()
{
    return backupFailures;
}

quint64 backupCopiesAcrossFileSystems()
{
    return copiesAcrossFileSystems;
}

// failedBefore is a failedBackups() reading taken before the store. An unchanged count gives the
// general disk-or-permission text, and a grown count gives the text naming the backup folder.
QString storeFailureText(quint64 failedBefore)
{
    if (backupFailures == failedBefore)
        return QCoreApplication::translate("Backups", "Die Änderungen konnten nicht gespeichert werden. Festplatte "
                                                      "voll oder keine Zugriffsrechte?");
    return QCoreApplication::translate("Backups", "Die Änderungen konnten nicht gespeichert werden, weil der alte "
                                                  "Stand nicht gesichert werden konnte. Backup-Ordner %1: Festplatte "
                                                  "voll oder keine Zugriffsrechte?")
        .arg(QDir::toNativeSeparators(backupBasePath()));
}

void finishBackupRemovalsIn(const QString &folder)
{
    // Hidden folders whose names contain removingKind are what removeBackup left after its rename,
    // so they are removed whole.
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1Char('.')) || !name.contains(removingKind))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        qCInfo(lcDataIo) << "removing what an interrupted backup removal left:" << path;
        if (!QDir(path).removeRecursively())
            qCWarning(lcDataIo) << "failed to remove" << path;
    }
}

// Only today's day folder is considered. The result is empty without a base path, or when that
// folder is target itself; otherwise the call waits for queued writes so the folder is complete
// when returned.
QString unsavedBackupToShare(const SaveData &data, const QString &target)
{
    const QString base = backupBasePath();
    if (base.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(base + QStringLiteral("/unsaved/%1/").arg(today()) + data.defaultName());
    if (folder == QDir::cleanPath(target))
        return QString();
    UnsavedBackupQueue::instance().finish(folder);
    return folder;
}

void SaveData::backupUnsaved() const
{
    const QString base = backupBasePath();
    if (base.isEmpty()) {
        qCWarning(lcDataIo) << "no application-data location for the backups";
        return;
    }
    // The day folder is created at once, but the write itself runs later on the thread pool
    // through the queue.
    const QString folder = base + QStringLiteral("/unsaved/%1/").arg(today());
    if (!makeBackupFolder(folder))
        return;
    qCDebug(lcDataIo) << "writing backup file:" << folder << "/" << defaultName();
    UnsavedBackupQueue::instance().submit(folder, *this);
}

void SaveData::removeBackup() const
{
    const QString base = backupBasePath();
    const QString name = defaultName();
    if (base.isEmpty() || name.isEmpty()) {
        qCWarning(lcDataIo) << "empty backup location, not removing backup";
        return;
    }
    // The backup lies under the day it was written, which may be any earlier one.
    const QString unsaved = base + QStringLiteral("/unsaved/");
    // Every day folder is scanned because the backup may have been written on any earlier day.
    const QStringList days = QDir(unsaved).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &day : days) {
        const QString folder = QDir::cleanPath(unsaved + day + QLatin1Char('/') + name);
        // A backup still waiting or being written would bring the folder back.
        UnsavedBackupQueue::instance().cancel(folder);
        if (!QFileInfo::exists(folder))
            continue;
        // Folders without metadata.json are skipped, so a folder that merely shares the name is
        // never deleted.
        if (!QFileInfo::exists(folder + QStringLiteral("/metadata.json"))) {
            qCDebug(lcDataIo) << folder << "does not look like a save archive, not removing it";
            continue;
        }
        qCDebug(lcDataIo) << "removing backup file" << folder;
        // The random suffix keeps repeated removals apart. Renaming first means that an
        // interrupted removal leaves only a hidden folder, which finishBackupRemovalsIn clears.
        const QString aside = unsaved + day + QStringLiteral("/.") + name + removingKind
                              + QString::number(QRandomGenerator::global()->generate());
        if (!storeStepAllowed("move backup aside") || !QDir().rename(folder, aside)) {
            qCWarning(lcDataIo) << "failed to move the backup aside for its removal, keeping it:" << folder;
            continue;
        }
        if (!storeStepAllowed("remove backup") || !QDir(aside).removeRecursively())
            qCWarning(lcDataIo) << "failed to remove backup" << aside;
    }
}
