#include "replacedfolders.h"

#include "folderswap.h"
#include "logcategories.h"
#include "savedata.h"
#include "userfiles.h"

#include <QFileInfo>

namespace {

bool holdsMeasurement(const QString &folder, const QString &uniqueIdent)
{
    SaveData onDisk;
    return onDisk.load(folder, SaveData::PartMetadata) && onDisk.metadata().unique_ident == uniqueIdent;
}

QStringList below(const QString &folder, const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result << folder + QLatin1Char('/') + path;
    return result;
}

} // namespace

ReplacedFolders::ReplacedFolders(const SaveData &data, const FolderVersion &known, const QString &target,
                                 bool wholeMeasurement)
    : m_data(data)
    , m_target(target)
{
    const QString path = data.path();
    if (path.isEmpty())
        return;
    if (path != target) {
        if (!wholeMeasurement || QFileInfo(path).path() != QFileInfo(target).path()
            || !holdsMeasurement(path, data.metadata().unique_ident))
            return;
        m_renamed = true;
    }
    m_own = path;
    const FolderVersion now(path);
    m_ownChanged = known.isKnown() && now != known;
    if (known.isKnown() && !m_ownChanged && !now.sameManifest(known))
        qCInfo(lcDataIo) << "the store manifest of" << path
                         << "was changed or removed; the measurement's files were not";
}

void ReplacedFolders::markRetirement(const QString &staging)
{
    if (m_renamed)
        m_retirementMark.emplace(m_own, staging);
}

void ReplacedFolders::carryUserFiles(const QString &staging, const QVector<int> &sectorFolders)
{
    if (!m_own.isEmpty() && QFileInfo::exists(m_own)) {
        QHash<int, int> locations;
        for (int index = 0; index < sectorFolders.size(); ++index) {
            if (m_data.sectorFolderNumber(index) > 0 && sectorFolders.at(index) > 0)
                locations.insert(m_data.sectorFolderNumber(index), sectorFolders.at(index));
        }
        m_ownLeft = ::carryUserFiles(m_own, staging, locations);
    }
    if (m_own != m_target && QFileInfo::exists(m_target))
        m_targetLeft = ::carryUserFiles(m_target, staging, {});
}

StoreNotice ReplacedFolders::finish(const QString &targetBackup)
{
    QString ownNow = m_own == m_target ? targetBackup : QString();
    if (m_renamed) {
        ownNow = moveToOverwrittenBackups(m_own);
        if (ownNow.isEmpty())
            qCWarning(lcDataIo) << "the earlier folder of the measurement stays beside the new one:" << m_own;
        m_retirementMark.reset();
    }
    StoreNotice notice;
    notice.userFiles = below(ownNow.isEmpty() ? m_own : ownNow, m_ownLeft) + below(targetBackup, m_targetLeft);
    if (m_ownChanged && !ownNow.isEmpty())
        notice.otherVersion = ownNow;
    return notice;
}
