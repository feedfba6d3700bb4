#pragma once

#include "picturecounts.h"
#include "rruffinfos.h"

#include <QAbstractTableModel>
#include <QVector>

// The reference library as a table: score, name, formula, ident number,
// database identifier, picture count and library folder per entry.
class RamanLibraryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Sort value of every column (the score as a double in column 0).
    static constexpr int SortRole = Qt::UserRole + 1;
    // The row's Chemistry.
    static constexpr int ChemistryRole = Qt::UserRole + 2;
    static constexpr int PictureColumn = 5;

    explicit RamanLibraryModel(QObject *parent = nullptr);
    ~RamanLibraryModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One score per entry in library order; empty when there are none.
    const QVector<double> &resultScores() const { return scores; }
    // False for a row without a score or with -1, which the table shows as "--".
    bool hasScore(int row) const;

public slots:
    void setLibraryData(QVector<rruff_infos> entries);
    void setResultScores(QVector<double> scores);

private:
    QVariant displayValue(int row, int column) const;
    void picturesChanged();

    QVector<double> scores;
    QVector<rruff_infos> entries;
    bool hasData = false;
    mutable PictureCounts pictureCounts;
};
