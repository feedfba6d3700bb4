/*
 * Marks a superseded measurement folder before it is moved to the backups and, after a killed
 * store, finishes that move. A RetirementMark is a hidden folder named after the old folder and
 * the inode of its replacement, locked while the store runs. finishInterruptedRetirementsIn finds
 * unlocked marks, checks that the replacement still exists and holds the same measurement, and
 * only then moves the old folder away.
 */
#include "folderretirement.h"

#include "folderswap.h"
#include "logcategories.h"
#include "savedata.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString markPath(const QString &old, quint64 newInode)
{
    const QFileInfo info(old);
    // E.g. old "/d/M1" with a new folder of inode 42 gives "/d/.M1.retire-42";
    // finishInterruptedRetirementsIn parses both parts back out.
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".retire-")
           + QString::number(newInode);
}

// The measurement folder (no hidden one) of folder with the inode number inode; empty for none.
QString folderWithInode(const QString &folder, quint64 inode)
{
    // Hidden entries are not listed, so the marks themselves never match.
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        const QString path = folder + QLatin1Char('/') + name;
        if (inodeOf(path) == inode)
            return path;
    }
    return QString();
}

bool holdSameMeasurement(const QString &a, const QString &b)
{
    SaveData first;
    SaveData second;
    // Only metadata is loaded; an empty unique_ident never counts as the same, so folders without
    // one are left in place.
    return first.load(a, SaveData::PartMetadata) && second.load(b, SaveData::PartMetadata)
           && !first.metadata().unique_ident.isEmpty()
           && first.metadata().unique_ident == second.metadata().unique_ident;
}

// True when the mark at path is done with: its folder retired, or nothing to retire.
bool finishRetirement(const QString &path, const QString &old, quint64 newInode)
{
    const QString newFolder = folderWithInode(QFileInfo(path).path(), newInode);
    // No replacement, no old folder, or a different measurement all leave nothing to move, so the
    // mark can go.
    if (newFolder.isEmpty() || !QFileInfo::exists(old) || !holdSameMeasurement(old, newFolder))
        return true;
    qCInfo(lcDataIo) << "finishing an interrupted store: moving" << old << "to the backups, the measurement is now in"
                     << newFolder;
    if (!moveToOverwrittenBackups(old).isEmpty())
        return true;
    qCWarning(lcDataIo) << "the earlier folder of the measurement stays beside the new one:" << old;
    return false;
}

} // namespace

RetirementMark::RetirementMark(const QString &old, const QString &newFolder)
    : m_path(markPath(old, inodeOf(newFolder)))
{
    // Without the mark folder no lock is taken, and the destructor leaves the disk alone.
    if (QDir().mkdir(m_path))
        m_lock.emplace(m_path, FolderLock::Wait);
    else
        qCWarning(lcDataIo) << "failed to mark" << old << "for its move to the backups";
}

RetirementMark::~RetirementMark()
{
    // The mark is removed while m_lock, a member destroyed after this body, still holds it.
    if (m_lock && !QDir().rmdir(m_path))
        qCWarning(lcDataIo) << "failed to remove" << m_path;
}

void finishInterruptedRetirementsIn(const QString &folder)
{
    static const QRegularExpression mark(QStringLiteral("^\\.(.+)\\.retire-([0-9]+)$"));
    const QStringList names
        = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = mark.match(name);
        if (!match.hasMatch())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const FolderLock lock(path, FolderLock::TryOnly);
        // A held lock means a RetirementMark is alive in some process; its destructor removes the
        // mark.
        if (!lock.isLocked())
            continue; // a store that runs
        if (finishRetirement(path, folder + QLatin1Char('/') + match.captured(1), match.captured(2).toULongLong())
            && !QDir().rmdir(path))
            qCWarning(lcDataIo) << "failed to remove" << path;
    }
}
