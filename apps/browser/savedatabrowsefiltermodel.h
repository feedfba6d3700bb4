#pragma once

#include <QMetaType>
#include <QSortFilterProxyModel>
#include <QString>

// Hides the measurements of a SaveDataBrowseModel that fail the user's
// filter and sorts the rest by the model's sort role.
class SaveDataBrowseFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    struct Filter
    {
        QString ownerContains;  // empty: no test
        QString resultContains; // empty: no test
        QString idContains;     // tests "collection_id"; empty: no test
        int minRating = 1;      // not applied to unrated measurements
        bool hideEmpty = true;
        bool hideUnrated = false;
    };

    explicit SaveDataBrowseFilterModel(QObject *parent = nullptr);

    void setFilter(SaveDataBrowseFilterModel::Filter newFilter);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    Filter filter;
};

Q_DECLARE_METATYPE(SaveDataBrowseFilterModel::Filter)
