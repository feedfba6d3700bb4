#pragma once

#include "pathmanager.h"

#include <QAbstractTableModel>
#include <QVector>

// The rows of the library management dialog: configured, standard and
// installable library folders. Column 0 is the tick, column 1 the text.
// For an installable entry the tick selects it for installation.
class LibraryListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LibraryListModel(const QVector<LibraryPathEntry> &entries, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QString displayText(const LibraryPathEntry &entry);

    // The rows that are not installable, in row order.
    QVector<LibraryPathEntry> configuredLibraries() const;
    // The installable rows that are ticked, in row order.
    QVector<LibraryPathEntry> librariesToInstall() const;

    // The callers set modified.
    void appendEntry(const LibraryPathEntry &entry);
    void insertEntry(int row, const LibraryPathEntry &entry);
    void removeEntry(int row);

    QVector<LibraryPathEntry> entries;
    bool modified = false;
};
