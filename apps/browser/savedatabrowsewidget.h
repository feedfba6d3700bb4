#pragma once

#include "savedatabrowsefiltermodel.h"

#include <QWidget>

class SaveDataBrowseModel;
class SelectTableColumnsDialog;
class QItemSelection;
class QTimer;

namespace Ui {
class SaveDataBrowseWidget;
}

// Filter controls above a sortable table of the measurement folders found
// below a source directory.
class SaveDataBrowseWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SaveDataBrowseWidget(QWidget *parent = nullptr);
    ~SaveDataBrowseWidget() override;

    // The row of the selected measurement in model(), -1 when none.
    int selectedRow() const;
    QString sourceDirectory() const;
    SaveDataBrowseModel *model() const;

public slots:
    // Asks for a source directory starting at suggested and restarts the scan
    // there; empty when the user cancelled.
    QString querySelectSourceDirectory(QString suggested);
    void selectSourceDirectory(QString directory);
    void updateColumnsShown();

signals:
    void directorySelected(QString dir);
    // The selection may have moved: by the user, by a filter or a new scan.
    void selectedRowChanged();
    void filterChanged(SaveDataBrowseFilterModel::Filter newFilter);

private:
    void emitFilter();
    void onSelectionChanged(const QItemSelection &selected);
    void endModelChange();
    void chooseColumns();
    void holdTableRepaint();
    void releaseTableRepaint();

    Ui::SaveDataBrowseWidget *ui;
    SaveDataBrowseFilterModel *filterModel;
    SaveDataBrowseModel *m_model;
    SelectTableColumnsDialog *columnsDialog;
    // Runs while the table's repaints are held during a scan.
    QTimer *repaintHold;
    // Changes of the table's model under way (rows going, layout, reset).
    int modelChanges = 0;
    bool selectionMovedByModel = false;
};
