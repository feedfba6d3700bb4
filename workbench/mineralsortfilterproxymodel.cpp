#include "mineralsortfilterproxymodel.h"

#include "ramanlibrarymodel.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// An element symbol of one or two characters as typed; the upper-case
// letter's code goes into the high byte as in Chemistry.
ElementSymbol typedElementSymbol(const QString &text)
{
    const quint8 high = quint8(text.at(0).unicode());
    const quint8 low = text.size() > 1 ? quint8(text.at(1).unicode()) : 0;
    // Characters beyond Latin-1 would alias an existing symbol.
    if (text.at(0).unicode() > 0xff || (text.size() > 1 && text.at(1).unicode() > 0xff))
        return 0;
    return ElementSymbol((high << 8) | low);
}

// Unscored rows: no score, or the score -1 that the table shows as "--".
double scoreOrMissing(const QVector<double> &scores, int row)
{
    return row < scores.size() ? scores[row] : -1.0;
}

// The order of the score column's sort values: a score (a double) against
// the text "--" of an unscored row compares with 0.0, the text of a score
// against "--" as text, where "--" comes first.
bool scoreSortLessThan(double left, double right)
{
    const bool leftScored = left != -1.0;
    const bool rightScored = right != -1.0;
    if (leftScored)
        return left < (rightScored ? right : 0.0);
    return rightScored;
}

} // namespace

bool containsAllWords(const QVector<QString> &words, const QString &text)
{
    return std::all_of(words.cbegin(), words.cend(),
                       [&text](const QString &word) { return text.indexOf(word) != -1; });
}

void MineralSortFilterProxyModel::setFilter(const QString &nameText, const QString &elementText)
{
    elementFilter.clear();
    groupFilter.clear();
    nameFilter = nameText;

    QStringList parts = elementText.split(QRegularExpression(QStringLiteral("\\ |\\,")));
    parts.removeDuplicates();
    for (const QString &part : qAsConst(parts)) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1Char(':')))
            groupFilter.append(trimmed.mid(1));
        else if (trimmed.size() <= 2)
            elementFilter.append(typedElementSymbol(trimmed));
        else
            elementFilter.append(ElementSymbol(0)); // no formula holds it
    }
    invalidateFilter();
}

bool MineralSortFilterProxyModel::lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const
{
    const auto *library = qobject_cast<const RamanLibraryModel *>(sourceModel());
    if (!library || sourceLeft.column() != 0 || sourceRight.column() != 0 || sortRole() != RamanLibraryModel::SortRole
        || isSortLocaleAware())
        return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
    const QVector<double> &scores = library->resultScores();
    return scoreSortLessThan(scoreOrMissing(scores, sourceLeft.row()), scoreOrMissing(scores, sourceRight.row()));
}

bool MineralSortFilterProxyModel::nameAccepted(int sourceRow, const QModelIndex &sourceParent) const
{
    if (nameFilter.isEmpty())
        return true;
    const QString name = sourceModel()->index(sourceRow, 1, sourceParent).data().toString();
    if (nameFilter.at(0).isUpper())
        return name.startsWith(nameFilter, Qt::CaseSensitive);
    return name.contains(nameFilter, Qt::CaseInsensitive);
}

bool MineralSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!nameAccepted(sourceRow, sourceParent))
        return false;
    if (elementFilter.isEmpty() && groupFilter.isEmpty())
        return true;
    const Chemistry chemistry = sourceModel()
                                    ->index(sourceRow, 0, sourceParent)
                                    .data(RamanLibraryModel::ChemistryRole)
                                    .value<Chemistry>();
    return (elementFilter.isEmpty() || chemistry.containsAllElements(elementFilter))
           && containsAllWords(groupFilter, chemistry.plainFormula());
}
