/*
 * A flat table of the measurements found below a source directory. It is filled in steps through
 * queued calls so that the event loop keeps running. m_pending holds relative folder paths,
 * starting with ".". Each step takes up to m_chunkSize of them. visit loads a folder's metadata as
 * a measurement, or queues its subfolders newest first, and it records canonical paths in
 * m_visited so that no folder is visited twice. New measurements arrive with one row insertion per
 * step, and progress is reported after each step. data serves the display text per column, the raw
 * fields by role, and numeric sort keys through SortRole.
 */
#include "savedatabrowsemodel.h"

#include "ratinglabel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>

namespace {

// A damaged "rating" of millions must not build a text of millions of stars.
constexpr int maxShownStars = 100;

QString shortDateTime(const QDateTime &dateTime)
{
    return QLocale().toString(dateTime, QLocale::ShortFormat);
}

// The readable subfolders of folder, newest first and by name among equals,
// as QDir::Time sorts them. QDir's own sort converts both times of every
// comparison to local time, which made it the bulk of a scan.
QStringList subfoldersNewestFirst(const QString &folder)
{
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Readable | QDir::NoDotAndDotDot, QDir::Unsorted);
    QVector<QPair<qint64, QString>> keyed;
    keyed.reserve(infos.size());
    for (const QFileInfo &info : infos)
        keyed.append({-info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(), info.fileName()});
    std::sort(keyed.begin(), keyed.end());
    QStringList names;
    names.reserve(keyed.size());
    for (const auto &entry : qAsConst(keyed))
        names.append(entry.second);
    return names;
}

} // namespace

SaveDataBrowseModel::SaveDataBrowseModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void SaveDataBrowseModel::setSourceDirectory(const QString &directory)
{
    // A non-empty queue means a loadNextChunk is already queued. That call goes on with the new
    // queue, so no second one is started.
    const bool scanning = !m_pending.isEmpty();
    beginResetModel();
    m_entries.resize(0);
    m_visited.clear();
    m_sourceDirectory = directory;
    // "." makes the source directory itself the first folder visited. If it is itself a
    // measurement, it becomes the only row.
    m_pending = {QStringLiteral(".")};
    endResetModel();
    if (!scanning)
        queueNextChunk();
}

QString SaveDataBrowseModel::sourceDirectory() const
{
    return m_sourceDirectory;
}

void SaveDataBrowseModel::reloadEntry(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    const QString path = m_entries.at(row).path();
    SaveData reloaded;
    reloaded.load(path, SaveData::PartMetadata);
    m_entries[row] = reloaded;
    // All columns of the row are reported. The empty role list means every role may have changed.
    emit dataChanged(index(row, 0), index(row, columns - 1), {});
}

int SaveDataBrowseModel::rowOfPath(const QString &path) const
{
    if (path.isEmpty())
        return -1;
    // The lookup form is cleaned, for example "/s/./m1" becomes "/s/m1". The scan is linear and
    // the first match wins.
    const QString cleaned = QDir::cleanPath(path);
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).path() == cleaned)
            return row;
    }
    return -1;
}

void SaveDataBrowseModel::loadNextChunk()
{
    if (m_pending.isEmpty()) {
        emit loadingFinished();
        return;
    }
    // The last step may take fewer than m_chunkSize paths.
    const int count = qMin(m_chunkSize, m_pending.size());
    const QVector<QString> chunk = m_pending.mid(0, count);
    m_pending.remove(0, count);
    // The measurements of a step are appended with one notification, so a
    // sorting proxy and its view take them in once per step.
    QVector<SaveData> found;
    for (const QString &relativePath : chunk)
        visit(relativePath, &found);
    // A step that found nothing sends no insert notification.
    if (!found.isEmpty()) {
        const int first = m_entries.size();
        beginInsertRows(QModelIndex(), first, first + found.size() - 1);
        m_entries += found;
        endInsertRows();
    }
    // The next step is queued even when the queue is empty. That call then emits loadingFinished
    // and stops the chain.
    queueNextChunk();
    // The total counts pending folders that may turn out not to be measurements, hence it is only
    // approximate. It equals the done count once the queue is empty.
    emit progress(m_entries.size(), m_entries.size() + m_pending.size());
}

void SaveDataBrowseModel::visit(const QString &relativePath, QVector<SaveData> *found)
{
    // An empty source directory must not turn into the file system root.
    if (m_sourceDirectory.isEmpty())
        return;
    const QString fullPath = m_sourceDirectory + QLatin1Char('/') + relativePath;
    const QString canonical = QFileInfo(fullPath).canonicalFilePath();
    // An empty canonical path means the path does not exist. The visited set stops link cycles and
    // folders that are reached twice.
    if (canonical.isEmpty() || m_visited.contains(canonical))
        return;
    m_visited.insert(canonical);

    SaveData entry;
    // A folder that loads as a measurement is not searched further for subfolders.
    if (entry.load(fullPath, SaveData::PartMetadata)) {
        found->append(entry);
        return;
    }
    const QStringList names = subfoldersNewestFirst(fullPath);
    // Subfolders are appended at the end, so the scan goes breadth-first below the source
    // directory.
    for (const QString &name : names)
        m_pending.append(relativePath + QLatin1Char('/') + name);
}

void SaveDataBrowseModel::queueNextChunk()
{
    QMetaObject::invokeMethod(this, "loadNextChunk", Qt::QueuedConnection);
}

int SaveDataBrowseModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: valid parents have no rows.
    return parent.isValid() ? 0 : m_entries.size();
}

int SaveDataBrowseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant SaveDataBrowseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const SaveData &entry = m_entries.at(index.row());
    const SaveDataMetadata &metadata = entry.metadata();
    switch (role) {
    case Qt::DisplayRole:
        return displayData(entry, index.column());
    case PathRole:
        return entry.path();
    case OwnerRole:
        return metadata.owner;
    case ResultsRole:
        // This role lists every identification, while the display column shows only the first
        // three.
        return entry.finalIdentifications().join(QStringLiteral(", "));
    case RatingRole:
        return metadata.rating;
    case CollectionIdRole:
        return metadata.collection_id;
    case SortRole:
        return sortData(entry, index.column());
    default:
        return {};
    }
}

QVariant SaveDataBrowseModel::displayData(const SaveData &entry, int column) const
{
    const SaveDataMetadata &metadata = entry.metadata();
    switch (column) {
    case 0:
        return entry.nonEmptySectorCount();
    case 1:
        // QString::repeated gives an empty string for counts below 1, so unrated (-1) shows no
        // stars. A rating of 3 gives three stars, and any rating above 100 is capped at 100 stars.
        return RatingLabel::starText().repeated(qMin(metadata.rating, maxShownStars));
    case 2:
        return metadata.collection_name;
    case 3:
        return metadata.collection_id;
    case 4:
        return QStringList(entry.finalIdentifications().mid(0, 3)).join(QStringLiteral(", "));
    case 5:
        return shortDateTime(metadata.created_date);
    case 6:
        return shortDateTime(metadata.saved_date);
    case 7:
        return metadata.unique_ident;
    default:
        return {};
    }
}

QVariant SaveDataBrowseModel::sortData(const SaveData &entry, int column) const
{
    const SaveDataMetadata &metadata = entry.metadata();
    switch (column) {
    // Stars sort by their number, and dates sort by epoch milliseconds rather than by the locale's
    // text. All other columns sort by their display value, and column 0's display value is already
    // a number.
    case 1:
        return metadata.rating;
    case 5:
        return metadata.created_date.toMSecsSinceEpoch();
    case 6:
        return metadata.saved_date.toMSecsSinceEpoch();
    default:
        return displayData(entry, column);
    }
}

QVariant SaveDataBrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers get text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return tr("#");
    case 1: return tr("Bewertung");
    case 2: return tr("Sammlung");
    case 3: return tr("Bezeichnung");
    case 4: return tr("Inhalte");
    case 5: return tr("Erstellt");
    case 6: return tr("Geändert");
    case 7: return tr("Eindeutige ID");
    default: return {};
    }
}
