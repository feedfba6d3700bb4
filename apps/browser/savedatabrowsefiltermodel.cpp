/*
 * The proxy that filters the browse table by the user's Filter: the sector count, the rating, and
 * case-insensitive text parts of owner, results and collection id. Each setFilter call re-runs
 * every row through filterAcceptsRow.
 */
#include "savedatabrowsefiltermodel.h"

#include "savedatabrowsemodel.h"

namespace {

bool containsText(const QModelIndex &index, int role, const QString &part)
{
    // An empty part accepts every row.
    return part.isEmpty() || index.data(role).toString().contains(part, Qt::CaseInsensitive);
}

} // namespace

SaveDataBrowseFilterModel::SaveDataBrowseFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void SaveDataBrowseFilterModel::setFilter(SaveDataBrowseFilterModel::Filter newFilter)
{
    filter = std::move(newFilter);
    invalidateFilter();
}

bool SaveDataBrowseFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // Column 0 shows the number of non-empty sectors, so this hides measurements without any.
    if (filter.hideEmpty && index.data(Qt::DisplayRole).toInt() == 0)
        return false;
    const int rating = index.data(SaveDataBrowseModel::RatingRole).toInt();
    // A rating of -1 marks an unrated measurement, which only hideUnrated can hide. With minRating
    // 1, a rating of 0 is hidden.
    if (rating == -1) {
        if (filter.hideUnrated)
            return false;
    } else if (rating < filter.minRating) {
        return false;
    }
    return containsText(index, SaveDataBrowseModel::OwnerRole, filter.ownerContains)
           && containsText(index, SaveDataBrowseModel::ResultsRole, filter.resultContains)
           && containsText(index, SaveDataBrowseModel::CollectionIdRole, filter.idContains);
}
