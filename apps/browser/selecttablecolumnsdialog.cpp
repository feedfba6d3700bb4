/*
 * Lists the browse model's column titles, one list row per column in column order, so a list row
 * number is a column number. The choice is stored in settings as titles. It is written on accept
 * and read back by restoreSelection, which runs in the constructor and whenever the widget's
 * dialog is cancelled.
 */
#include "selecttablecolumnsdialog.h"

#include "savedatabrowsemodel.h"
#include "ui_selecttablecolumnsdialog.h"

#include <QSettings>

SelectTableColumnsDialog::SelectTableColumnsDialog(SaveDataBrowseModel *model, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSelectTableColumns)
    , model(model)
{
    ui->setupUi(this);
    for (int column = 0; column < model->columnCount(); ++column)
        ui->listWidget->addItem(model->headerData(column, Qt::Horizontal).toString());
    restoreSelection();
}

SelectTableColumnsDialog::~SelectTableColumnsDialog()
{
    delete ui;
}

QVector<int> SelectTableColumnsDialog::selectedColumns() const
{
    QVector<int> columns;
    // With the model gone, no columns are reported.
    if (!model)
        return columns;
    const QModelIndexList rows = ui->listWidget->selectionModel()->selectedRows(0);
    for (const QModelIndex &row : rows)
        columns.append(row.row());
    return columns;
}

void SelectTableColumnsDialog::restoreSelection()
{
    ui->listWidget->clearSelection();
    const QVariant stored = QSettings().value(QLatin1String(settingsKey));
    // When nothing has been stored yet, every column is shown.
    if (stored.isNull()) {
        ui->listWidget->selectAll();
        return;
    }
    const QStringList titles = stored.toStringList();
    for (const QString &title : titles) {
        // A stored title that no longer matches any column is skipped.
        const QList<QListWidgetItem *> items = ui->listWidget->findItems(title, Qt::MatchExactly);
        if (!items.isEmpty())
            items.first()->setSelected(true);
    }
}

void SelectTableColumnsDialog::accept()
{
    // Without a model, accept neither stores the choice nor closes the dialog.
    if (!model)
        return;
    QStringList titles;
    const QVector<int> columns = selectedColumns();
    for (int column : columns)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    QSettings().setValue(QLatin1String(settingsKey), titles);
    QDialog::accept();
}
