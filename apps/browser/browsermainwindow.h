#pragma once

#include "geometryrestore.h"

#include <QMainWindow>

class SaveDataModel;

namespace Ui {
class BrowserMainWindow;
}

// Dorrit's window: the browse table of the measurement folders below a
// source directory beside the display of the measurement opened from it.
class BrowserMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit BrowserMainWindow(QWidget *parent = nullptr);
    ~BrowserMainWindow() override;

public slots:
    void updateWindowTitle();
    void showLoadingProgress(int done, int totalApprox);
    void selectDirectory();
    void removeAllBackups();
    // Opens dir in the display after asking about unsaved changes; stays
    // with the measurement shown when asked to keep or when writing fails.
    void openEntry(SaveDataModel *model, const QString &dir);

protected:
    // Closes only when the measurement shown has no changes left to keep.
    void closeEvent(QCloseEvent *event) override;

private:
    // Asks about unsaved changes and writes them on Yes; false when the
    // caller must stay with the measurement shown.
    bool changesSettled();
    // Writes the measurement shown back and reloads its row; false when
    // changes remain unwritten.
    bool writeChanges();
    void deleteShownMeasurement();
    void forgetShownIfRemoved();
    // The table's selected row is the measurement shown.
    bool shownRowSelected() const;
    // Saving needs unsaved changes of a measurement shown from its folder;
    // deleting needs its row selected, so that the table and the display
    // agree.
    void updateActions();
    void browseBackups();
    void reloadRowOf(const QString &folder);
    bool liesInsideSourceDirectory(const QString &folder) const;

    Ui::BrowserMainWindow *ui;
    GeometryRestore geometryRestore;
    SaveDataModel *saveDataModel;
};
