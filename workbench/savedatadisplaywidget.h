#pragma once

#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QWidget>

#include <functional>
#include <memory>

class RLibrary;
class SaveDataModel;
class SpectrumAnalysisWindow;

namespace Ui {
class SaveDataDisplayWidget;
}

// Shows one measurement of a SaveDataModel: its points with their items,
// the metadata and a preview of the selected item. Edits, re-analyses,
// reports on, writes back and deletes the measurement as far as the allowed
// actions permit.
class SaveDataDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    enum AllowedAction {
        AllowAnalysis = 1,
        AllowSectionManagement = 2,
        AllowMetadataEditing = 8
    };

    explicit SaveDataDisplayWidget(QWidget *parent = nullptr);
    ~SaveDataDisplayWidget() override;

    // A null model is ignored.
    void setModel(SaveDataModel *model);
    void setAllowedActions(int flags);
    void setLibrary(QSharedPointer<RLibrary> library);
    // The host's own save, run in place of writeChangesToDisk when a report
    // must save first; a report follows only when it returns true.
    void setSaveBeforeReport(std::function<bool()> save);
    // The point of the first selected row, 0 without selection, -1 without points.
    int selectedSectionRow() const;

signals:
    void tButtExportPressed();

public slots:
    // Writes the measurement back into its folder when it changed since or
    // the folder is of an older format; else leaves the folder as it is.
    // Asks first when another program stored the folder since.
    void writeChangesToDisk();
    void deleteLoadedDataFromDisk();
    void generateReportAdvancedSelected();
    QMessageBox::StandardButton querySaveChanges();
    void selectionChanged();
    void previewDataChanged();
    void metadataChanged();
    void doTreeContextMenu(QPoint pos);
    void makeSectionCurrent();
    void deleteSection();
    void analyzeSectionData();
    void editMetadata();
    void exportForLibrary();
    void showSectionInExplorer();
    void generateReportAdvanced();
    // False when the host's save before a report did not save.
    bool upgradeIfRequired();

private:
    SaveDataModel *saveDataModel() const;
    // The menu target's row when it is a point, else -1 after logging warning.
    int targetSectionRow(const char *warning) const;
    // The report dialog for a point on its folder as read back; else why
    // there is none.
    void showReportDialog(int row);
    // Says that the point has no folder, and why: empty, or not saved yet.
    void explainMissingFolder(int row);
    // Writes the window's identification into the analysed point and closes
    // the window; says so and keeps the window open when the point is gone.
    void saveAnalysis(SpectrumAnalysisWindow *window, const QPersistentModelIndex &analysed);
    void rememberSelectedItemRow();
    void selectRememberedItem();

    std::unique_ptr<Ui::SaveDataDisplayWidget> ui;
    QPersistentModelIndex menuTarget;
    QSharedPointer<RLibrary> library;
    std::function<bool()> saveBeforeReport;
    int allowedActions = 0;
    int rememberedItemRow = 0;
};

