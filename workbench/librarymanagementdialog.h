#pragma once

#include <QDialog>
#include <QSharedPointer>

#include <memory>

class LibraryListModel;
class RLibrary;

namespace Ui {
class DialogLibraryManagement;
}

// Chooses the library folders the reference library loads: own folders,
// standard folders and libraries of the index to download and install.
class LibraryManagementDialog : public QDialog
{
    Q_OBJECT

public:
    LibraryManagementDialog(QSharedPointer<RLibrary> library, QWidget *parent = nullptr);
    ~LibraryManagementDialog() override;

    // Applies; stays open when libraries were installed.
    void accept() override;

public slots:
    void addLibrary();
    void clearSelectedCache();
    void clearAllCaches();
    // Installs the ticked libraries, stores the folder list and reloads the
    // library when something changed. True when installations ran.
    bool applyAndReload();
    void removeSelectedLibrary();
    void handleSelectionChanged();

private:
    void populateLibraryList();
    // Lists the index libraries that no row names yet, all unticked.
    void refreshInstallableEntries(LibraryListModel *model);
    int selectedRow() const;

    std::unique_ptr<Ui::DialogLibraryManagement> ui;
    QSharedPointer<RLibrary> library;
    std::unique_ptr<LibraryListModel> model;
};
