#pragma once

#include "savedata.h"

#include <QAbstractItemModel>
#include <QSet>

// One measurement as a two-level tree: a row per measured location (point)
// and, under each, nine fixed items (pictures, spectra, search result,
// exposure data). Every edit of the measurement in the workbench goes
// through this model or its saveData().
class SaveDataModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        PreviewRole = Qt::UserRole + 1, // the content of a row
        MetadataRole = Qt::UserRole + 2 // the measurement's metadata as an HTML table
    };
    static constexpr int itemsPerSector = 9;

    explicit SaveDataModel(QObject *parent = nullptr);
    ~SaveDataModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Appends an empty point and makes it current, unless the current point
    // is still empty and not among the rows kept; the other empty points go,
    // but for the rows kept.
    void addSector(const QSet<int> &keptRows = {});
    // A fresh, empty measurement with a new unique identifier.
    void clear();
    // Rows out of range are ignored.
    void removeSector(int row);
    void setCurrentSectorIndex(int row);
    void updateCurrentSector(const SaveDataSector &sector);
    // Rows out of range are ignored.
    void updateSector(int row, const SaveDataSector &sector);
    void setMetadata(const SaveDataMetadata &metadata);
    void backupUnsaved();
    // sectorIndex -1 stores every point. A store stamps the saved date and
    // the version: metadataChanged follows a successful one. notice gets
    // what the store has to tell (see SaveData::storeToFolder).
    bool store(const QString &parentDirectory, int sectorIndex, StoreNotice *notice = nullptr);
    // As store(), into parentFolder/name.
    bool storeToFolder(const QString &parentFolder, const QString &name, int sectorIndex,
                       StoreNotice *notice = nullptr);

    SaveData &saveData();
    // Replaces the measurement by the one in directory with all its parts,
    // under the wait cursor. A failed load leaves a fresh measurement
    // without path, so nothing can be written or deleted through it.
    bool load(const QString &directory);

signals:
    void metadataChanged();

private:
    QVariant sectorData(int row, int column, int role) const;
    QVariant itemData(const SaveDataSector &sector, int item, int column, int role) const;
    QString metadataTable() const;

    SaveData m_data;
};
