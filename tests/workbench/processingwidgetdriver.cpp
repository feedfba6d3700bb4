/*
 * Test helpers that drive a SpectrumProcessingWidget through its library table, then process
 * pending events so the widget's deferred redraw and search run.
 */
#include "processingwidgetdriver.h"

#include "spectrumprocessingwidget.h"

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QTableView>

void endOfTurn()
{
    QCoreApplication::processEvents();
}

void selectLibraryRows(SpectrumProcessingWidget &w, const QVector<int> &libraryRows)
{
    auto *table = w.findChild<QTableView *>(QStringLiteral("TViewRaBib"));
    if (!table)
        qFatal("no TViewRaBib");
    auto *proxy = static_cast<QSortFilterProxyModel *>(table->model());
    for (int row : libraryRows) {
        // Library rows are source-model rows. Mapping them through the proxy selects the right
        // view row even when the table is sorted or filtered.
        const QModelIndex index = proxy->mapFromSource(proxy->sourceModel()->index(row, 0));
        table->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    endOfTurn();
}
