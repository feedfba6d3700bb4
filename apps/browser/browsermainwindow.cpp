/*
 * Dorrit's main window. The browse widget lists the measurement folders found below a source
 * directory, and choosing one loads it into saveDataModel, which the display widget shows. Every
 * switch of measurement and every close first goes through changesSettled, which may ask the user
 * and write changes. updateActions re-derives the Save and Delete states on every model signal.
 * Deleting a measurement and removing backups check the path first, then drop the shown
 * measurement if its folder is gone and refresh the table. The active directory is kept in
 * QSettings.
 */
#include "browsermainwindow.h"

#include "backups.h"
#include "languages.h"
#include "logcategories.h"
#include "pathmanager.h"
#include "savedatabrowsemodel.h"
#include "savedatamodel.h"
#include "ui_browsermainwindow.h"
#include "waitcursor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {

const char *const activeDirectoryKey = "browsermainwindow/active_directory";

QString shownPath(const QString &path)
{
    // The paths go into rich-text message boxes, so a name like "a<b" must appear as "a&lt;b" to
    // stay text.
    return QDir::toNativeSeparators(path).toHtmlEscaped();
}

} // namespace

BrowserMainWindow::BrowserMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::BrowserMainWindow)
    , geometryRestore(this, QStringLiteral("DorritApplication"))
{
    ui->setupUi(this);
    populateLanguageMenu(ui->menuLanguage);

    saveDataModel = new SaveDataModel(this);
    ui->displayWidget->setModel(saveDataModel);
    ui->displayWidget->setAllowedActions(0xFFFF);

    connect(ui->browseWidget, &SaveDataBrowseWidget::directorySelected, this,
            [this](const QString &dir) { openEntry(saveDataModel, dir); });
    // Every change of the measurement shown passes one of these signals.
    connect(saveDataModel, &QAbstractItemModel::modelReset, this, &BrowserMainWindow::updateActions);
    connect(saveDataModel, &QAbstractItemModel::rowsInserted, this, &BrowserMainWindow::updateActions);
    connect(saveDataModel, &QAbstractItemModel::rowsRemoved, this, &BrowserMainWindow::updateActions);
    connect(saveDataModel, &QAbstractItemModel::dataChanged, this, &BrowserMainWindow::updateActions);
    connect(saveDataModel, &SaveDataModel::metadataChanged, this, &BrowserMainWindow::updateActions);
    connect(ui->browseWidget, &SaveDataBrowseWidget::selectedRowChanged, this, &BrowserMainWindow::updateActions);
    updateActions();

    // The last directory chosen is used, or the save path before any directory has been chosen.
    const QString directory =
        QSettings().value(QLatin1String(activeDirectoryKey), PathManager::instance()->savePath()).toString();
    ui->browseWidget->selectSourceDirectory(directory);
    updateWindowTitle();

    connect(ui->actionSelect_directory, &QAction::triggered, this, &BrowserMainWindow::selectDirectory);
    connect(ui->actionSave, &QAction::triggered, this, &BrowserMainWindow::writeChanges);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionBrowseBackups, &QAction::triggered, this, &BrowserMainWindow::browseBackups);
    connect(ui->actionRemoveAllBackups, &QAction::triggered, this, &BrowserMainWindow::removeAllBackups);
    connect(ui->actionReload, &QAction::triggered, this, [this] {
        SaveDataBrowseModel *model = ui->browseWidget->model();
        // Setting the same directory again clears the table and starts the scan over from the top.
        model->setSourceDirectory(QString(model->sourceDirectory()));
    });
    connect(ui->actionDelete, &QAction::triggered, this, &BrowserMainWindow::deleteShownMeasurement);
    connect(ui->browseWidget->model(), &SaveDataBrowseModel::progress, this, &BrowserMainWindow::showLoadingProgress);
    connect(ui->actionGenerateReport, &QAction::triggered, ui->displayWidget,
            &SaveDataDisplayWidget::generateReportAdvancedSelected);
}

BrowserMainWindow::~BrowserMainWindow()
{
    delete ui;
}

void BrowserMainWindow::updateWindowTitle()
{
    setWindowTitle(tr("[%1] Dorrit").arg(QDir::toNativeSeparators(ui->browseWidget->sourceDirectory())));
}

void BrowserMainWindow::showLoadingProgress(int done, int totalApprox)
{
    // Done equal to the total covers a total of 0, so the division never sees zero. For example,
    // 30 of 120 gives 25%.
    const QString text = done == totalApprox
                             ? tr("Fertig.")
                             : tr("Lade Speicherdaten: %1 von etwa %2 (%3%) ...")
                                   .arg(done)
                                   .arg(totalApprox)
                                   .arg(done * 100 / totalApprox);
    // The message disappears after 10000 ms.
    ui->statusbar->showMessage(text, 10000);
}

void BrowserMainWindow::selectDirectory()
{
    // An empty result leaves both the stored directory and the title unchanged.
    const QString stored = QSettings().value(QLatin1String(activeDirectoryKey)).toString();
    const QString chosen = ui->browseWidget->querySelectSourceDirectory(stored);
    if (chosen.isEmpty())
        return;
    QSettings().setValue(QLatin1String(activeDirectoryKey), chosen);
    updateWindowTitle();
}

void BrowserMainWindow::removeAllBackups()
{
    const QString folder = backupBasePath();
    // QDir("") is the working directory: never remove that.
    if (folder.isEmpty()) {
        qCWarning(lcUiGeneral) << "no backups folder, not removing anything";
        return;
    }
    const auto answer = QMessageBox::question(
        this, tr("Daten löschen"), tr("<p>Alle Backups in</p><p><tt>%1</tt></p><p>wirklich löschen?</p>").arg(shownPath(folder)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The busy cursor lasts until the function returns.
    const WaitCursor waitCursor;
    QDir(folder).removeRecursively();
    // If the shown measurement lived in the removed folder, it is dropped, so that a later save
    // cannot recreate its folder.
    forgetShownIfRemoved();
    // Triggering the action runs browseBackups, which rescans the backups folder that has just
    // been emptied.
    ui->actionBrowseBackups->trigger();
}

void BrowserMainWindow::openEntry(SaveDataModel *model, const QString &dir)
{
    // When the user cancels or writing fails, the measurement shown stays and dir is not loaded.
    if (!changesSettled())
        return;
    model->load(dir);
}

void BrowserMainWindow::closeEvent(QCloseEvent *event)
{
    if (changesSettled())
        event->accept();
    else
        event->ignore();
}

bool BrowserMainWindow::changesSettled()
{
    // Cancel keeps the measurement shown, and Yes depends on whether writing succeeded. Every
    // other answer lets the caller go on.
    switch (ui->displayWidget->querySaveChanges()) {
    case QMessageBox::Cancel:
        return false;
    case QMessageBox::Yes:
        return writeChanges();
    default:
        return true;
    }
}

bool BrowserMainWindow::writeChanges()
{
    // The path is read before writing, so the right table row is reloaded afterwards.
    const QString folder = saveDataModel->saveData().path();
    ui->displayWidget->writeChangesToDisk();
    reloadRowOf(folder);
    // writeChangesToDisk reports nothing, so success is read back from the model's unsaved flag.
    return !saveDataModel->saveData().hasUnsavedChanges();
}

// Deletes only what the table and the display both show: the selected row
// must be the measurement shown.
void BrowserMainWindow::deleteShownMeasurement()
{
    if (!shownRowSelected())
        return;
    // The path is captured here, because forgetShownIfRemoved may clear the model and its path
    // with it.
    const QString folder = saveDataModel->saveData().path();
    if (!liesInsideSourceDirectory(folder)) {
        QMessageBox::warning(this, tr("Nicht gelöscht"),
                             tr("<p>Die angezeigte Messung in</p><p><tt>%1</tt></p><p>liegt nicht innerhalb des "
                                "Quellverzeichnisses</p><p><tt>%2</tt></p><p>und wird deshalb nicht gelöscht.</p>")
                                 .arg(shownPath(folder), shownPath(ui->browseWidget->sourceDirectory())));
        return;
    }
    // The order matters: delete first, then drop the shown data if the folder is gone, then
    // refresh the table row of the captured path.
    ui->displayWidget->deleteLoadedDataFromDisk();
    forgetShownIfRemoved();
    reloadRowOf(folder);
}

// A measurement whose folder is gone is no longer shown, so that nothing
// writes the folder back.
void BrowserMainWindow::forgetShownIfRemoved()
{
    const QString folder = saveDataModel->saveData().path();
    // An empty path means nothing is shown from a folder, so there is nothing to check.
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        saveDataModel->clear();
}

bool BrowserMainWindow::shownRowSelected() const
{
    const QString folder = saveDataModel->saveData().path();
    const int row = ui->browseWidget->selectedRow();
    // rowOfPath gives -1 for a path that is not in the table. The row >= 0 test stops that -1 from
    // matching "no row selected".
    return !folder.isEmpty() && row >= 0 && row == ui->browseWidget->model()->rowOfPath(folder);
}

void BrowserMainWindow::updateActions()
{
    const SaveData &shown = saveDataModel->saveData();
    ui->actionSave->setEnabled(!shown.path().isEmpty() && shown.hasUnsavedChanges());
    ui->actionDelete->setEnabled(shownRowSelected());
}

void BrowserMainWindow::browseBackups()
{
    ui->browseWidget->selectSourceDirectory(backupBasePath());
    updateWindowTitle();
}

void BrowserMainWindow::reloadRowOf(const QString &folder)
{
    SaveDataBrowseModel *model = ui->browseWidget->model();
    // A path that is not in the table gives -1, which reloadEntry ignores.
    model->reloadEntry(model->rowOfPath(folder));
}

// Strictly inside, compared by canonical paths: never the source directory
// itself, nothing that a link leads out to.
bool BrowserMainWindow::liesInsideSourceDirectory(const QString &folder) const
{
    // canonicalFilePath is empty for a path that does not exist, and then nothing counts as
    // inside.
    const QString root = QFileInfo(ui->browseWidget->sourceDirectory()).canonicalFilePath();
    const QString target = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || target.isEmpty())
        return false;
    // For example, with root "/d/save" the prefix is "/d/save/". Then "/d/save/m1" is inside,
    // while "/d/save2/m1" and "/d/save" itself are not.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return target.startsWith(prefix) && target.size() > prefix.size();
}
