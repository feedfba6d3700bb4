#pragma once

#include "savedata.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <QVector>

// The measurement folders below a source directory, one row each with eight
// columns of metadata. The tree is walked breadth-first on the GUI thread,
// ten paths per event-loop turn; a measurement folder is not descended into.
class SaveDataBrowseModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        OwnerRole,
        ResultsRole,
        RatingRole,
        CollectionIdRole,
        SortRole
    };
    static constexpr int columns = 8;

    explicit SaveDataBrowseModel(QObject *parent = nullptr);

    // Restarts the walk at directory; an empty one lists nothing.
    void setSourceDirectory(const QString &directory);
    QString sourceDirectory() const;
    // Loads the row again from its folder; rows out of range are ignored.
    void reloadEntry(int row);
    // The row listing the folder at path (compared cleaned), -1 when none.
    int rowOfPath(const QString &path) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    // One step of the walk; queued by name only.
    void loadNextChunk();

signals:
    void loadingFinished();
    void progress(int done, int totalApprox);

private:
    // Loads the folder at relativePath into found, or queues its subfolders.
    void visit(const QString &relativePath, QVector<SaveData> *found);
    void queueNextChunk();
    QVariant displayData(const SaveData &entry, int column) const;
    QVariant sortData(const SaveData &entry, int column) const;

    QString m_sourceDirectory;
    QVector<SaveData> m_entries;
    QVector<QString> m_pending;
    // Canonical paths of the directories visited in this walk, so that links
    // back into the tree neither loop nor list a measurement twice.
    QSet<QString> m_visited;
    const int m_chunkSize = 10;
};
