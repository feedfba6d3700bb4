#include "backups.h"

#include "copydirectory.h"
#include "logcategories.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

// A fresh path for the backup of a folder called name, in a folder of today's
// overwritten backups that exists; empty when that folder cannot be made.
QString newOverwrittenBackupPath(const QString &parentFolder, const QString &name)
{
    const QString base = backupBasePath();
    if (base.isEmpty())
        return QString();
    const QString folder = base + QStringLiteral("/overwritten/%1/").arg(QDate::currentDate().toString(Qt::ISODate));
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
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    return locations.isEmpty() ? QString() : locations.first() + QStringLiteral("/backups/");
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
