/*
 * Shows the browse model through a sort-and-filter proxy in a table, turns the filter controls
 * into one filter value, and turns a user's row selection into a directory signal. The proxy's
 * three "about to" signals raise a counter and the matching "done" signals lower it. While the
 * counter is above zero, a selection change is only noted as moved by the model, and it is cleared
 * when the last change ends. During a scan, inserted rows switch off table painting for a short
 * single-shot hold, which the timer or the end of loading releases.
 */
#include "savedatabrowsewidget.h"

#include "savedatabrowsemodel.h"
#include "selecttablecolumnsdialog.h"
#include "ui_savedatabrowsewidget.h"

#include <QFileDialog>
#include <QStyleOptionViewItem>
#include <QTimer>

namespace {

// While a scan appends rows, the table is painted at most this often
// instead of after every step of the walk.
constexpr int scanRepaintMilliseconds = 50;

} // namespace

SaveDataBrowseWidget::SaveDataBrowseWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SaveDataBrowseWidget)
    , filterModel(new SaveDataBrowseFilterModel(this))
    , m_model(new SaveDataBrowseModel(this))
    , columnsDialog(new SelectTableColumnsDialog(m_model, this))
    , repaintHold(new QTimer(this))
{
    ui->setupUi(this);
    ui->ratingMin->setRating(1);

    filterModel->setSourceModel(m_model);
    // Connected before the table's own handlers, so that the count is up
    // before the table moves its selection off rows that go away.
    const auto beginModelChange = [this] { ++modelChanges; };
    // Insertions are not counted: only removals, layout changes and resets take part, and each
    // must be paired with its done signal connected below.
    connect(filterModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, beginModelChange);
    connect(filterModel, &QAbstractItemModel::layoutAboutToBeChanged, this, beginModelChange);
    connect(filterModel, &QAbstractItemModel::modelAboutToBeReset, this, beginModelChange);
    // Setting the model after the connects above lets the counter rise before the table's own
    // handlers run, since Qt calls slots in connection order. The done signals come after, so the
    // table has settled before endModelChange reads the selection.
    ui->tableView->setModel(filterModel);
    connect(filterModel, &QAbstractItemModel::rowsRemoved, this, &SaveDataBrowseWidget::endModelChange);
    connect(filterModel, &QAbstractItemModel::layoutChanged, this, &SaveDataBrowseWidget::endModelChange);
    connect(filterModel, &QAbstractItemModel::modelReset, this, &SaveDataBrowseWidget::endModelChange);
    // Sorting reads SortRole values from the model instead of the displayed text, so a column can
    // sort by a value other than what it shows.
    filterModel->setSortRole(SaveDataBrowseModel::SortRole);

    QTableView *table = ui->tableView;
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setMinimumSectionSize(4);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSortingEnabled(true);
    table->sortByColumn(1, Qt::AscendingOrder);

    // Row height is measured from a one-letter item in the table's style, so every fixed-size row
    // is one line of text tall.
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.text = QStringLiteral("M");
    const QSize rowSize = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table);
    table->verticalHeader()->setDefaultSectionSize(rowSize.height());

    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SaveDataBrowseWidget::onSelectionChanged);
    connect(ui->buttonSelectColumns, &QPushButton::clicked, this, &SaveDataBrowseWidget::chooseColumns);
    connect(ui->lineEditOwner, &QLineEdit::textChanged, this, &SaveDataBrowseWidget::emitFilter);
    connect(ui->lineEditResult, &QLineEdit::textChanged, this, &SaveDataBrowseWidget::emitFilter);
    connect(ui->lineEditId, &QLineEdit::textChanged, this, &SaveDataBrowseWidget::emitFilter);
    connect(ui->ratingMin, &RatingLabel::ratingChanged, this, &SaveDataBrowseWidget::emitFilter);
    connect(ui->cBoxHideEmpty, &QCheckBox::toggled, this, &SaveDataBrowseWidget::emitFilter);
    connect(ui->cBoxHideUnrated, &QCheckBox::toggled, this, &SaveDataBrowseWidget::emitFilter);
    // Once the walk has ended, columns are sized to all the rows found.
    connect(m_model, &SaveDataBrowseModel::loadingFinished, table, &QTableView::resizeColumnsToContents);
    repaintHold->setSingleShot(true);
    repaintHold->setInterval(scanRepaintMilliseconds);
    // Only the source model's insertions start a hold; the walk adds rows in bursts of up to ten
    // paths per event-loop turn.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SaveDataBrowseWidget::holdTableRepaint);
    connect(repaintHold, &QTimer::timeout, this, &SaveDataBrowseWidget::releaseTableRepaint);
    // The end of loading releases a running hold early, so the last rows show without waiting for
    // the timer.
    connect(m_model, &SaveDataBrowseModel::loadingFinished, this, &SaveDataBrowseWidget::releaseTableRepaint);
    connect(this, &SaveDataBrowseWidget::filterChanged, filterModel, &SaveDataBrowseFilterModel::setFilter);

    // Sends the filter once, so the proxy starts from the controls' initial state, including the
    // minimum rating of 1 set above.
    emitFilter();
    updateColumnsShown();
}

SaveDataBrowseWidget::~SaveDataBrowseWidget()
{
    delete ui;
}

void SaveDataBrowseWidget::emitFilter()
{
    SaveDataBrowseFilterModel::Filter filter;
    filter.ownerContains = ui->lineEditOwner->text();
    filter.resultContains = ui->lineEditResult->text();
    filter.idContains = ui->lineEditId->text();
    filter.minRating = ui->ratingMin->rating();
    filter.hideEmpty = ui->cBoxHideEmpty->isChecked();
    filter.hideUnrated = ui->cBoxHideUnrated->isChecked();
    emit filterChanged(filter);
}

// Only a selection made by the user opens a measurement: one that the table
// moved by itself while rows went away is cleared when the change has ended.
void SaveDataBrowseWidget::onSelectionChanged(const QItemSelection &)
{
    if (modelChanges > 0) {
        selectionMovedByModel = true;
        return;
    }
    // selectedRowChanged goes out even when the selection became empty, so listeners can read
    // selectedRow() again; directorySelected only goes out when a row is selected.
    emit selectedRowChanged();
    const QModelIndexList selected = ui->tableView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The table shows proxy rows, so the index is mapped back to the source model before the path
    // is read, because sorting and filtering renumber rows.
    const QModelIndex source = filterModel->mapToSource(selected.first());
    emit directorySelected(source.data(SaveDataBrowseModel::PathRole).toString());
}

// A reset clears the selection without telling: say so for every change.
void SaveDataBrowseWidget::endModelChange()
{
    // Nested changes unwind one at a time and only the last end acts. For example, a reset during
    // a removal brings the count to 2, and the first end only lowers it to 1.
    if (--modelChanges > 0)
        return;
    if (selectionMovedByModel) {
        selectionMovedByModel = false;
        // Clearing the selection here calls onSelectionChanged with the count at zero, which emits
        // selectedRowChanged with nothing selected and no directory.
        ui->tableView->selectionModel()->clear();
    }
    emit selectedRowChanged();
}

// Repainting the whole table after each step of a scan took most of its
// time: rows that arrive within the hold are painted together.
void SaveDataBrowseWidget::holdTableRepaint()
{
    // A running hold is not restarted, so a steady stream of rows is still painted at least every
    // 50 ms instead of being put off for as long as rows keep coming.
    if (repaintHold->isActive())
        return;
    ui->tableView->setUpdatesEnabled(false);
    repaintHold->start();
}

void SaveDataBrowseWidget::releaseTableRepaint()
{
    // The timer is stopped so that a hold released by the end of loading leaves no pending
    // timeout, and the next inserted row starts a fresh hold.
    repaintHold->stop();
    // Enabling updates repaints the whole table.
    ui->tableView->setUpdatesEnabled(true);
}

void SaveDataBrowseWidget::chooseColumns()
{
    // A cancelled dialog reselects the stored columns, so its list matches the table again the
    // next time it opens.
    if (columnsDialog->exec() == QDialog::Accepted)
        updateColumnsShown();
    else
        columnsDialog->restoreSelection();
}

QString SaveDataBrowseWidget::querySelectSourceDirectory(QString suggested)
{
    const QString directory = QFileDialog::getExistingDirectory(
        this, tr("Speicherdaten-Quellverzeichnis auswählen"), suggested, QFileDialog::ShowDirsOnly);
    // An empty result means the user cancelled, and the current scan goes on untouched.
    if (!directory.isEmpty())
        m_model->setSourceDirectory(directory);
    return directory;
}

void SaveDataBrowseWidget::selectSourceDirectory(QString directory)
{
    // Unlike the query, an empty directory is passed on, and the model then lists nothing.
    m_model->setSourceDirectory(directory);
}

void SaveDataBrowseWidget::updateColumnsShown()
{
    const QVector<int> shown = columnsDialog->selectedColumns();
    // Each model column is hidden unless its index is among the dialog's selected rows; this holds
    // because the dialog adds one list row per column, in column order.
    for (int column = 0; column < m_model->columnCount(); ++column)
        ui->tableView->horizontalHeader()->setSectionHidden(column, !shown.contains(column));
    ui->tableView->resizeColumnsToContents();
}

int SaveDataBrowseWidget::selectedRow() const
{
    // Selection works by whole rows here, so the first fully selected row is the chosen one.
    const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return -1;
    // Mapped to the source row, so it indexes model() and not the sorted, filtered view.
    return filterModel->mapToSource(rows.first()).row();
}

QString SaveDataBrowseWidget::sourceDirectory() const
{
    return m_model->sourceDirectory();
}

SaveDataBrowseModel *SaveDataBrowseWidget::model() const
{
    return m_model;
}
