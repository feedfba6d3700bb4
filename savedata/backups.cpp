#include "backups.h"

#include "copydirectory.h"
#include "logcategories.h"
#include "savedata.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QWaitCondition>
#include <QtConcurrent>

namespace {

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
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

// A fresh path for the backup of a folder called name, in a folder of today's
// overwritten backups that exists; empty when that folder cannot be made.
QString newOverwrittenBackupPath(const QString &parentFolder, const QString &name)
{
    const QString base = backupBasePath();
    if (base.isEmpty()) {
        qCWarning(lcDataIo) << "no application-data location for the backups";
        return QString();
    }
    const QString folder = base + QStringLiteral("/overwritten/%1/").arg(today());
    if (!QDir().mkpath(folder)) {
        qCWarning(lcDataIo) << "failed to create backup path:" << folder;
        return QString();
    }
    QRandomGenerator generator(qHash(parentFolder) ^ static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    QString path;
    do {
        path = QDir::cleanPath(folder + name + QStringLiteral("-backup") + QString::number(generator.generate()));
    } while (QFileInfo::exists(path));
    return path;
}

// A free hidden name beside target for moving it out of the way.
QString asideName(const QString &target)
{
    const QFileInfo info(target);
    QString path;
    do {
        path = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".old-")
               + QString::number(QRandomGenerator::global()->generate());
    } while (QFileInfo::exists(path));
    return path;
}

bool moveFolder(const QString &from, const QString &to)
{
    return QDir().rename(from, to);
}

bool moveInPlace(const QString &staging, const QString &target)
{
    if (moveFolder(staging, target))
        return true;
    qCWarning(lcDataIo) << "failed to move new save data from" << staging << "to" << target;
    return false;
}

// Puts staging in place; on failure moves previous (where target was put) back.
bool swapIn(const QString &staging, const QString &target, const QString &previous)
{
    if (moveInPlace(staging, target))
        return true;
    if (!moveFolder(previous, target))
        qCCritical(lcDataIo) << "failed to move old save data back from" << previous << "to" << target;
    return false;
}

} // namespace

QString backupBasePath()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return location.isEmpty() ? QString() : location + QStringLiteral("/backups/");
}

bool replaceKeepingBackup(const QString &staging, const QString &target, const QString &name)
{
    if (!QFileInfo::exists(target))
        return moveInPlace(staging, target);

    const QString backup = newOverwrittenBackupPath(QFileInfo(target).path(), name);
    if (backup.isEmpty())
        return false;
    qCDebug(lcDataIo) << "moving old data from" << target << "to" << backup << "before overwriting save data";
    if (moveFolder(target, backup))
        return swapIn(staging, target, backup);

    qCInfo(lcDataIo) << "failed to move directory to its backup location, trying copy/remove";
    if (!copyDirectory(target, backup)) {
        qCWarning(lcDataIo) << "failed to back up old save data, leaving it in place:" << target;
        QDir(backup).removeRecursively();
        return false;
    }
    const QString aside = asideName(target);
    if (!moveFolder(target, aside)) {
        qCWarning(lcDataIo) << "failed to move old save data out of the way:" << target;
        QDir(backup).removeRecursively();
        return false;
    }
    if (!swapIn(staging, target, aside)) {
        QDir(backup).removeRecursively();
        return false;
    }
    if (!QDir(aside).removeRecursively())
        qCWarning(lcDataIo) << "failed to remove old save directory" << aside;
    return true;
}

void SaveData::backupUnsaved() const
{
    const QString base = backupBasePath();
    if (base.isEmpty()) {
        qCWarning(lcDataIo) << "no application-data location for the backups";
        return;
    }
    const QString folder = base + QStringLiteral("/unsaved/%1/").arg(today());
    if (!QDir().mkpath(folder)) {
        qCWarning(lcDataIo) << "failed to create backup path:" << folder;
        return;
    }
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
    const QString folder = QDir::cleanPath(base + QStringLiteral("/unsaved/%1/").arg(today()) + name);
    // A backup still waiting or being written would bring the folder back.
    UnsavedBackupQueue::instance().cancel(folder);
    if (!QFileInfo::exists(folder + QStringLiteral("/metadata.json"))) {
        qCDebug(lcDataIo) << folder << "does not look like a save archive, not removing it";
        return;
    }
    qCDebug(lcDataIo) << "removing backup file" << folder;
    if (!QDir(folder).removeRecursively())
        qCWarning(lcDataIo) << "failed to remove backup" << folder;
}
