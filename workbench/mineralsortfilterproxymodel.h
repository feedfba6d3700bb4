#pragma once

#include "chemistry.h"

#include <QSortFilterProxyModel>
#include <QString>
#include <QVector>

// Filters the library result table by mineral name, by element symbols the
// formula must contain and by texts its plain formula must contain.
class MineralSortFilterProxyModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // nameText: an upper-case start matches name beginnings exactly, anything
    // else matches anywhere ignoring case. elementText: parts split at blanks
    // and commas; ":text" requires the text in the plain formula, one or two
    // characters an element symbol as typed, anything longer keeps no row.
    void setFilter(const QString &nameText, const QString &elementText);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // The score column of a RamanLibraryModel is compared on the scores
    // themselves, in the order its sort values give, without a QVariant each.
    bool lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const override;

private:
    bool nameAccepted(int sourceRow, const QModelIndex &sourceParent) const;

    QString nameFilter;
    QVector<ElementSymbol> elementFilter;
    QVector<QString> groupFilter;
};

// True when every word occurs in text (case-sensitive); true for no words.
bool containsAllWords(const QVector<QString> &words, const QString &text);
