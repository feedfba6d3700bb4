/*
 * A table model over the public entries vector, which the dialog also reads and edits directly.
 * Column 0 shows and edits each entry's enabled flag as a tick, and column 1 shows text from
 * displayText. The installable flag splits the rows into configured folders and candidates for
 * installation. insertEntry and removeEntry wrap the vector edits in the begin/end row calls, so
 * attached views stay in step.
 */
#include "librarylistmodel.h"

#include "languages.h"

#include <QDir>

LibraryListModel::LibraryListModel(const QVector<LibraryPathEntry> &entries, QObject *parent)
    : QAbstractTableModel(parent)
    , entries(entries)
{
}

int LibraryListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so any valid parent has no child rows.
    return parent.isValid() ? 0 : entries.size();
}

int LibraryListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant LibraryListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that point past the end of the vector, which returns an empty QVariant.
    if (!index.isValid() || index.row() >= entries.size())
        return {};
    const LibraryPathEntry &entry = entries.at(index.row());
    if (index.column() == 1 && role == Qt::DisplayRole)
        return displayText(entry);
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return entry.enabled ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool LibraryListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    modified = true;
    if (!index.isValid() || index.row() >= entries.size() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Anything other than Qt::Checked, including partially checked, clears the flag.
    entries[index.row()].enabled = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant LibraryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return tr("Aktiviert");
    if (section == 1)
        return tr("Pfad");
    return {};
}

Qt::ItemFlags LibraryListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Only the first column gets a tick box; the text column keeps the default flags.
    if (index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QString LibraryListModel::displayText(const LibraryPathEntry &entry)
{
    if (entry.installable) {
        // "readable-name" holds a map keyed by locale name; a locale missing from it gives an
        // empty name.
        const QString name =
            entry.info.value(QStringLiteral("readable-name")).toMap().value(currentLocaleName()).toString();
        return tr("[installierbar] %1 von %2").arg(name, entry.info.value(QStringLiteral("vendor-id")).toString());
    }
    // System entries are marked "[Standard]"; all other entries show just their path, with native
    // separators.
    if (entry.system)
        return tr("[Standard] %1").arg(QDir::toNativeSeparators(entry.path));
    return QDir::toNativeSeparators(entry.path);
}

QVector<LibraryPathEntry> LibraryListModel::configuredLibraries() const
{
    QVector<LibraryPathEntry> result;
    for (const LibraryPathEntry &entry : entries) {
        if (!entry.installable)
            result.append(entry);
    }
    return result;
}

QVector<LibraryPathEntry> LibraryListModel::librariesToInstall() const
{
    QVector<LibraryPathEntry> result;
    for (const LibraryPathEntry &entry : entries) {
        if (entry.installable && entry.enabled)
            result.append(entry);
    }
    return result;
}

void LibraryListModel::appendEntry(const LibraryPathEntry &entry)
{
    insertEntry(entries.size(), entry);
}

void LibraryListModel::insertEntry(int row, const LibraryPathEntry &entry)
{
    // Views learn of the new row only through this begin/end pair.
    beginInsertRows(QModelIndex(), row, row);
    entries.insert(row, entry);
    endInsertRows();
}

void LibraryListModel::removeEntry(int row)
{
    // Unlike insertEntry, this sets modified itself.
    modified = true;
    beginRemoveRows(QModelIndex(), row, row);
    entries.remove(row);
    endRemoveRows();
}
