/*
 * A dialog that lists library folders from PathManager, followed by the installable libraries not
 * yet listed, in a LibraryListModel. The add, remove and clear-cache buttons edit the model and
 * set its modified flag. applyAndReload runs LibraryDownloadDialog for the ticked installable rows
 * and appends the folders it installed. It then relists each failed reinstallation, stores the
 * non-installable rows in PathManager and, when anything changed, reloads the shared RLibrary from
 * disk.
 */
#include "librarymanagementdialog.h"
#include "ui_librarymanagementdialog.h"

#include "librarycache.h"
#include "librarydownloaddialog.h"
#include "librarylistmodel.h"
#include "logcategories.h"
#include "pathmanager.h"
#include "rlibrary.h"
#include "waitcursor.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

bool isSameFolder(const LibraryPathEntry &a, const LibraryPathEntry &b)
{
    // Paths such as "/a/b/" and "/a/b" compare equal; symbolic links and letter case are not
    // resolved.
    return QDir::cleanPath(a.path) == QDir::cleanPath(b.path);
}

// Lists again, at the place it had in listedBefore, a library whose
// reinstallation failed: its earlier installation is still in its folder.
void relistFailedReinstall(LibraryListModel *model, const QVector<LibraryPathEntry> &listedBefore,
                           const LibraryPathEntry &failed)
{
    const auto sameFolder = [&failed](const LibraryPathEntry &entry) { return isSameFolder(entry, failed); };
    const auto before = std::find_if(listedBefore.cbegin(), listedBefore.cend(), sameFolder);
    // Only a folder that was listed before and is not a system entry is put back.
    if (before == listedBefore.cend() || before->system)
        return;
    const QVector<LibraryPathEntry> listed = model->configuredLibraries();
    if (std::any_of(listed.cbegin(), listed.cend(), sameFolder))
        return;
    const auto &rows = model->entries;
    const auto firstInstallable =
        std::find_if(rows.cbegin(), rows.cend(), [](const LibraryPathEntry &row) { return row.installable; });
    // The folder goes back to its old row, but never below the first installable row. Example: old
    // row 3 with installables starting at row 2 gives row 2. With no installable rows the limit is
    // the row count.
    const int row = qMin(int(before - listedBefore.cbegin()), int(firstInstallable - rows.cbegin()));
    model->modified = true;
    model->insertEntry(row, *before);
}

} // namespace

LibraryManagementDialog::LibraryManagementDialog(QSharedPointer<RLibrary> library, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DialogLibraryManagement>())
    , library(std::move(library))
{
    ui->setupUi(this);
    connect(ui->buttonAdd, &QPushButton::clicked, this, &LibraryManagementDialog::addLibrary);
    connect(ui->buttonRemove, &QPushButton::clicked, this, &LibraryManagementDialog::removeSelectedLibrary);
    connect(ui->buttonClearCache, &QPushButton::clicked, this, &LibraryManagementDialog::clearSelectedCache);
    connect(ui->buttonClearAllCache, &QPushButton::clicked, this, &LibraryManagementDialog::clearAllCaches);
    populateLibraryList();
    ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->tableView->horizontalHeader()->setStretchLastSection(true);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->verticalHeader()->hide();
    connect(ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LibraryManagementDialog::handleSelectionChanged);
    connect(ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &LibraryManagementDialog::applyAndReload);
    handleSelectionChanged();
}

LibraryManagementDialog::~LibraryManagementDialog() = default;

void LibraryManagementDialog::populateLibraryList()
{
    model = std::make_unique<LibraryListModel>(PathManager::instance()->libraryPaths());
    // Checked before the installable rows are added, so preselection applies only when no folder
    // was stored.
    const bool noFolderKnown = model->entries.isEmpty();
    refreshInstallableEntries(model.get());
    if (noFolderKnown) {
        for (LibraryPathEntry &entry : model->entries) {
            if (entry.installable && entry.info.value(QStringLiteral("preselect")).toBool())
                entry.enabled = true;
        }
    }
    ui->tableView->setModel(model.get());
}

void LibraryManagementDialog::refreshInstallableEntries(LibraryListModel *model)
{
    // Walks backwards so that removing a row does not shift rows still to be visited.
    for (int row = model->entries.size() - 1; row >= 0; --row) {
        if (model->entries.at(row).installable)
            model->removeEntry(row);
    }
    const QVector<LibraryPathEntry> installable = PathManager::instance()->installableLibraries();
    for (const LibraryPathEntry &candidate : installable) {
        const QString path = QDir::cleanPath(candidate.path);
        // A candidate whose folder already has a row of any kind is not added a second time.
        const bool listed = std::any_of(model->entries.cbegin(), model->entries.cend(),
                                        [&path](const LibraryPathEntry &row) { return QDir::cleanPath(row.path) == path; });
        if (listed)
            continue;
        model->modified = true;
        model->appendEntry(candidate);
    }
}

int LibraryManagementDialog::selectedRow() const
{
    const QModelIndexList selected = ui->tableView->selectionModel()->selectedIndexes();
    // With whole-row selection, the indexes cover both columns, so the first one's row is enough.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void LibraryManagementDialog::handleSelectionChanged()
{
    const int row = selectedRow();
    qCDebug(lcUiGeneral) << "library selection changed, selected row:" << row;
    bool removable = false;
    bool hasCache = false;
    if (row >= 0) {
        const LibraryPathEntry &entry = model->entries.at(row);
        // System and installable rows can be neither removed nor have their cache cleared here.
        removable = !entry.system && !entry.installable;
        hasCache = removable && QFileInfo::exists(libraryCacheFilePath(entry.path));
    }
    ui->buttonRemove->setEnabled(removable);
    ui->buttonClearCache->setEnabled(hasCache);
}

void LibraryManagementDialog::addLibrary()
{
    const QVector<LibraryPathEntry> stored = PathManager::instance()->libraryPaths();
    // The folder picker opens at the last stored folder, or at the default when none is stored.
    const QString start = stored.isEmpty() ? QString() : stored.last().path;
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Raman-Bibliothek auswählen"), start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    model->modified = true;
    model->appendEntry(LibraryPathEntry(folder, true, false, false, {}));
}

void LibraryManagementDialog::clearSelectedCache()
{
    const int row = selectedRow();
    if (row >= 0)
        QFile::remove(libraryCacheFilePath(model->entries.at(row).path));
    handleSelectionChanged();
    // Marks the model changed, so the next apply reloads the library and rebuilds the removed
    // cache.
    model->modified = true;
}

void LibraryManagementDialog::clearAllCaches()
{
    const auto answer = QMessageBox::question(
        this, tr("Alle löschen"),
        tr("Das Wiederherstellen aller Caches kann einige Zeit in Anspruch nehmen - wirklich alle löschen?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::No) {
        qCDebug(lcUiGeneral) << "cache clear cancelled";
        return;
    }
    for (const LibraryPathEntry &entry : model->configuredLibraries()) {
        // Caches of system folders are kept.
        if (!entry.system)
            QFile::remove(libraryCacheFilePath(entry.path));
    }
    handleSelectionChanged();
    model->modified = true;
}

bool LibraryManagementDialog::applyAndReload()
{
    const QVector<LibraryPathEntry> toInstall = model->librariesToInstall();
    bool installed = false;
    if (!toInstall.isEmpty()) {
        // Taken before the download runs, so that rows of failed reinstallations can be put back
        // at their old places.
        const QVector<LibraryPathEntry> listedBefore = PathManager::instance()->libraryPaths();
        LibraryDownloadDialog download(toInstall, this);
        // Blocks until the download dialog closes, whether it finished or was cancelled.
        download.exec();
        const QVector<LibraryPathEntry> installedFolders = download.installedLibraryFolders();
        for (const LibraryPathEntry &entry : installedFolders) {
            model->modified = true;
            model->appendEntry(entry);
        }
        for (const LibraryPathEntry &entry : toInstall) {
            const auto sameFolder = [&entry](const LibraryPathEntry &folder) { return isSameFolder(folder, entry); };
            // Any requested library that is missing from the installed list failed or was
            // cancelled.
            if (std::none_of(installedFolders.cbegin(), installedFolders.cend(), sameFolder))
                relistFailedReinstall(model.get(), listedBefore, entry);
        }
        // True whenever the download dialog ran, even if nothing was installed.
        installed = true;
    }

    const WaitCursor waitCursor;
    // Only non-installable rows are stored as the configured library folders.
    PathManager::instance()->setLibraryPaths(model->configuredLibraries());
    if (installed)
        refreshInstallableEntries(model.get());
    handleSelectionChanged();
    if (model->modified) {
        library->clear();
        library->readLibraryFromDisk();
        model->modified = false;
    }
    return installed;
}

void LibraryManagementDialog::removeSelectedLibrary()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    model->removeEntry(row);
    // A removed folder can reappear as an installable row if PathManager still offers it.
    refreshInstallableEntries(model.get());
}

void LibraryManagementDialog::accept()
{
    // After an installation the dialog stays open, showing the refreshed rows; otherwise it
    // closes.
    if (!applyAndReload())
        QDialog::accept();
}
