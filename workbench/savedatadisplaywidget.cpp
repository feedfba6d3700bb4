/*
 * Shows a SaveDataModel as a tree of points (top-level rows) and their items, with a preview pane
 * for the selected item and a text view of the measurement's metadata. Context-menu actions store
 * the clicked row in menuTarget; when they run later, targetSectionRow turns it back into a point
 * row or -1. Toolbar buttons and the report entry that works on the selection use
 * selectedSectionRow instead. allowedActions gates both the buttons and the menu entries. Writing,
 * deleting, analysis and reports go through the model's SaveData and the folders on disk. The
 * splitter layouts are restored in the constructor and saved in the destructor.
 */
#include "savedatadisplaywidget.h"

#include "backups.h"
#include "exportforlibrarydialog.h"
#include "foldernames.h"
#include "generatereportdialog.h"
#include "logcategories.h"
#include "otherversionquestion.h"
#include "rlibrary.h"
#include "sampledatadialog.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "savedatamodel.h"
#include "storenoticebox.h"
#include "ui_savedatadisplaywidget.h"
#include "waitcursor.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QUrl>

namespace {

const QString splitterKey = QStringLiteral("SaveDataDisplayWidget/SplitterState");
const QString splitter2Key = QStringLiteral("SaveDataDisplayWidget/Splitter2State");

// Indices into previewStack; they have to follow the page order of the form.
enum PreviewPage { TextPage = 0, ImagePage = 1, NoPreviewPage = 2 };

// Changed since the last store, or its folder is of an older format.
bool needsWriting(const SaveData &data)
{
    // Used by writeChangesToDisk to skip needless stores, and by upgradeIfRequired to force one
    // before a report.
    return data.hasUnsavedChanges() || data.metadata().save_data_version < currentSaveDataVersion;
}

} // namespace

SaveDataDisplayWidget::SaveDataDisplayWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SaveDataDisplayWidget>())
{
    ui->setupUi(this);
    ui->treeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui->treeView, &QWidget::customContextMenuRequested, this, &SaveDataDisplayWidget::doTreeContextMenu);
    connect(ui->buttonEditMetadata, &QPushButton::clicked, this, &SaveDataDisplayWidget::editMetadata);
    connect(ui->buttonAnalyze, &QPushButton::clicked, this, &SaveDataDisplayWidget::analyzeSectionData);

    const QSettings settings;
    // The form's own splitter layout is kept until a state has been saved once.
    if (settings.contains(splitterKey))
        ui->splitter->restoreState(settings.value(splitterKey).toByteArray());
    if (settings.contains(splitter2Key))
        ui->splitter_2->restoreState(settings.value(splitter2Key).toByteArray());
}

SaveDataDisplayWidget::~SaveDataDisplayWidget()
{
    QSettings settings;
    settings.setValue(splitterKey, ui->splitter->saveState());
    settings.setValue(splitter2Key, ui->splitter_2->saveState());
}

void SaveDataDisplayWidget::setModel(SaveDataModel *model)
{
    // A null model or the current one is ignored, so connections are never made twice.
    if (!model || model == ui->treeView->model())
        return;
    if (QAbstractItemModel *old = ui->treeView->model())
        old->disconnect(this);
    ui->treeView->setModel(model);
    connect(model, &QAbstractItemModel::dataChanged, this, &SaveDataDisplayWidget::previewDataChanged);
    connect(model, &SaveDataModel::metadataChanged, this, &SaveDataDisplayWidget::metadataChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this, model] { ui->treeView->expand(model->index(model->rowCount() - 1, 0)); });
    // Remembering before the reset and selecting after it keeps the selected item row across a
    // reload.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &SaveDataDisplayWidget::rememberSelectedItemRow);
    connect(model, &QAbstractItemModel::modelReset, this, &SaveDataDisplayWidget::selectRememberedItem);
    connect(ui->treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SaveDataDisplayWidget::selectionChanged);
    // Fills the metadata text and the preview for the new model at once, instead of waiting for
    // its first signal.
    metadataChanged();
    selectionChanged();
}

void SaveDataDisplayWidget::setAllowedActions(int flags)
{
    allowedActions = flags;
    ui->buttonEditMetadata->setVisible(flags & AllowMetadataEditing);
    ui->buttonAnalyze->setVisible(flags & AllowAnalysis);
}

void SaveDataDisplayWidget::setLibrary(QSharedPointer<RLibrary> library)
{
    this->library = std::move(library);
}

void SaveDataDisplayWidget::setSaveBeforeReport(std::function<bool()> save)
{
    saveBeforeReport = std::move(save);
}

// Returns -1 when there is no model or no point, and 0 when nothing is selected. A selected child
// stands for its parent point: an item under point 2 gives row 2.
int SaveDataDisplayWidget::selectedSectionRow() const
{
    SaveDataModel *model = saveDataModel();
    if (!model || model->rowCount() == 0)
        return -1;
    const QModelIndexList selected = ui->treeView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return 0;
    const QModelIndex first = selected.first();
    const int row = first.parent().isValid() ? first.parent().row() : first.row();
    if (row >= model->rowCount()) {
        qCWarning(lcUiGeneral) << "invalid selected row:" << row;
        return -1;
    }
    return row;
}

void SaveDataDisplayWidget::writeChangesToDisk()
{
    SaveDataModel *model = saveDataModel();
    // Checked in this order: a measurement never stored has no path, a current folder needs no
    // write, and mayReplaceOtherVersion may still decline.
    if (!model || model->saveData().path().isEmpty() || !needsWriting(model->saveData())
        || !mayReplaceOtherVersion(this, model->saveData()))
        return;
    const FolderLocation folder = splitFolderPath(model->saveData().path());
    StoreNotice notice;
    const quint64 failedBackupsBefore = failedBackups();
    bool stored = false;
    {
        const WaitCursor waitCursor;
        stored = model->storeToFolder(folder.parent, folder.name, -1, &notice);
    }
    if (!stored)
        QMessageBox::warning(this, tr("Fehler beim Speichern"), storeFailureText(failedBackupsBefore), QMessageBox::Ok);
    // The notice is shown whether or not the store succeeded.
    showStoreNotice(this, notice);
}

void SaveDataDisplayWidget::deleteLoadedDataFromDisk()
{
    SaveDataModel *model = saveDataModel();
    if (!model || model->saveData().path().isEmpty())
        return;
    // Escaped because the path is inserted into a rich-text message.
    const QString folder = QDir::toNativeSeparators(model->saveData().path()).toHtmlEscaped();
    const auto answer = QMessageBox::question(
        this, tr("Daten löschen"), tr("<p>Alle Daten in</p><p><tt>%1</tt></p><p>wirklich löschen?</p>").arg(folder),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Any answer but Yes, including closing the box, keeps the data.
    if (answer != QMessageBox::Yes)
        return;
    bool removed = false;
    {
        WaitCursor waitCursor;
        removed = model->saveData().removeFromDisk();
    }
    if (!removed) {
        QMessageBox::warning(this, tr("Daten nicht gelöscht"),
                             tr("<p>Die Daten in</p><p><tt>%1</tt></p><p>wurden nicht gelöscht: Der Ordner enthält "
                                "nicht mehr diese Messung, enthält eine weitere Messung oder ließ sich nicht "
                                "vollständig entfernen.</p>")
                                 .arg(folder),
                             QMessageBox::Ok);
    }
}

// Works on the tree's selection, unlike generateReportAdvanced, which uses the context-menu
// target.
void SaveDataDisplayWidget::generateReportAdvancedSelected()
{
    const int row = selectedSectionRow();
    if (row == -1) {
        QMessageBox::information(this, tr("Messpunkt auswählen"), tr("Bitte wählen Sie zuerst einen Messpunkt aus."),
                                 QMessageBox::Ok);
        return;
    }
    if (upgradeIfRequired())
        showReportDialog(row);
}

QMessageBox::StandardButton SaveDataDisplayWidget::querySaveChanges()
{
    SaveDataModel *model = saveDataModel();
    // Without a model or unsaved changes, the answer is No and no question is asked. Cancel lets
    // the caller abort what it was about to do.
    if (!model || !model->saveData().hasUnsavedChanges())
        return QMessageBox::No;
    return QMessageBox::question(
        this, tr("Änderungen speichern?"),
        tr("Die ausgewählten Speicherdaten wurden geändert. Möchten Sie die Änderungen speichern?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
}

void SaveDataDisplayWidget::selectionChanged()
{
    const QModelIndexList selected = ui->treeView->selectionModel()
                                         ? ui->treeView->selectionModel()->selectedIndexes()
                                         : QModelIndexList();
    if (selected.isEmpty()) {
        ui->previewStack->setCurrentIndex(NoPreviewPage);
        return;
    }
    // Only the first selected index is previewed. An invalid variant converts to no string and
    // leaves the empty page.
    const QVariant value = selected.first().data(SaveDataModel::PreviewRole);
    if (value.userType() == QMetaType::QImage) {
        ui->previewImage->setPixmap(QPixmap::fromImage(value.value<QImage>()));
        ui->previewStack->setCurrentIndex(ImagePage);
    } else if (value.canConvert<QString>()) {
        ui->previewText->setText(value.toString());
        ui->previewStack->setCurrentIndex(TextPage);
    } else {
        ui->previewStack->setCurrentIndex(NoPreviewPage);
    }
}

void SaveDataDisplayWidget::previewDataChanged()
{
    selectionChanged();
}

void SaveDataDisplayWidget::metadataChanged()
{
    const QAbstractItemModel *model = ui->treeView->model();
    // The metadata text is read from the root index.
    ui->metadataTextEdit->setText(model ? model->data(QModelIndex(), SaveDataModel::MetadataRole).toString()
                                        : QString());
}

void SaveDataDisplayWidget::doTreeContextMenu(QPoint pos)
{
    // Stored before any check, because the menu's actions run after this method has returned and
    // read the target then. A click on empty space gives an invalid index; the menu still opens,
    // and its actions then log a warning through targetSectionRow.
    menuTarget = ui->treeView->indexAt(pos);
    // Child rows and a widget with no allowed actions get no menu.
    if (allowedActions == 0 || menuTarget.parent().isValid())
        return;
    SaveDataModel *model = saveDataModel();
    auto *menu = new QMenu(this);
    // popup() does not block; the menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (allowedActions & AllowSectionManagement) {
        menu->addAction(tr("Als aktiv setzen"), this, &SaveDataDisplayWidget::makeSectionCurrent);
        menu->addAction(tr("Messung löschen"), this, &SaveDataDisplayWidget::deleteSection);
        menu->addSeparator();
    }
    if (allowedActions & AllowAnalysis) {
        menu->addAction(tr("Daten analysieren ..."), this, &SaveDataDisplayWidget::analyzeSectionData);
        menu->addSeparator();
    }
    QAction *showFolder =
        menu->addAction(tr("Ordner im Datei-Browser anzeigen ..."), this, &SaveDataDisplayWidget::showSectionInExplorer);
    // Only a stored measurement has folders to show.
    showFolder->setEnabled(model && !model->saveData().path().isEmpty());
    menu->addAction(tr("Für Bibliothek exportieren ..."), this, &SaveDataDisplayWidget::exportForLibrary);
    menu->addAction(tr("Bericht erzeugen ..."), this, &SaveDataDisplayWidget::generateReportAdvanced);
    menu->popup(ui->treeView->viewport()->mapToGlobal(pos));
}

void SaveDataDisplayWidget::makeSectionCurrent()
{
    const int row = targetSectionRow("invalid persistent model index to make current");
    if (row >= 0)
        saveDataModel()->setCurrentSectorIndex(row);
}

void SaveDataDisplayWidget::deleteSection()
{
    if (targetSectionRow("invalid persistent model index to remove") < 0)
        return;
    const auto answer = QMessageBox::question(this, tr("Messung löschen"),
                                              tr("Der Messpunkt und alle enthaltenen Daten gehen verloren. Fortfahren?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    SaveDataModel *model = saveDataModel();
    // The box ran an event loop: the target may be gone by now.
    if (answer == QMessageBox::Yes && menuTarget.isValid())
        model->removeSector(menuTarget.row());
    // An empty model always gets one new point, even when the answer was No.
    if (model->rowCount() == 0)
        model->addSector();
}

void SaveDataDisplayWidget::analyzeSectionData()
{
    // The window deletes itself on close; it is deleted here only when there is no point to
    // analyse.
    auto *window = new SpectrumAnalysisWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!library) {
        WaitCursor waitCursor;
        // Created once and kept in library, so later analyses reuse the library already read.
        library = QSharedPointer<RLibrary>::create();
        library->readLibraryFromDisk();
    }
    window->processingWidget()->setLibrary(library);

    SaveDataModel *model = saveDataModel();
    // Uses the selection; with nothing selected this is point 0.
    const int row = selectedSectionRow();
    const SaveDataSector *sector = model && row >= 0 ? qAsConst(model->saveData()).sector(row) : nullptr;
    if (!sector) {
        delete window;
        return;
    }
    window->processingWidget()->setSpectrum(sector->exposure_data.rawSpectrum);

    // Follows the point while earlier points are removed; invalid after its
    // removal or a reset.
    const QPersistentModelIndex analysed = model->index(row, 0);
    QEventLoop loop;
    connect(window, &SpectrumAnalysisWindow::saveRequested, this,
            [this, window, analysed] { saveAnalysis(window, analysed); });
    connect(window, &SpectrumAnalysisWindow::dialogClosed, &loop, &QEventLoop::quit);
    window->show();
    // Blocks here until the window reports that it closed; saveRequested may fire any number of
    // times before that.
    loop.exec();
}

void SaveDataDisplayWidget::saveAnalysis(SpectrumAnalysisWindow *window, const QPersistentModelIndex &analysed)
{
    SaveDataModel *model = saveDataModel();
    // The index has to be valid and still belong to the shown model, because setModel may have
    // swapped models meanwhile.
    const SaveDataSector *stored = model && analysed.isValid() && analysed.model() == model
                                       ? qAsConst(model->saveData()).sector(analysed.row())
                                       : nullptr;
    if (!stored) {
        qCWarning(lcUiGeneral) << "the analysed point no longer exists, analysis not saved";
        QMessageBox::warning(window, tr("Analyse nicht gespeichert"),
                             tr("Der analysierte Messpunkt existiert nicht mehr. Das Ergebnis der Analyse kann "
                                "nicht gespeichert werden."),
                             QMessageBox::Ok);
        return;
    }
    // Works on a copy, because the model's sector is only reachable as const here.
    SaveDataSector sector = *stored;
    storeIdentification(*window->processingWidget(), sector.identification_data);
    const int row = analysed.row();
    // updateCurrentSector writes to the current point, so the analysed row is made current first.
    model->setCurrentSectorIndex(row);
    model->updateCurrentSector(sector);
    // Closing ends the event loop in analyzeSectionData.
    window->close();
}

void SaveDataDisplayWidget::editMetadata()
{
    SaveDataModel *model = saveDataModel();
    if (!model)
        return;
    SampleDataDialog dialog(this);
    const SaveDataMetadata metadata = model->saveData().metadata();
    dialog.setMetadata(metadata);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Starts from the model's record, so fields the dialog does not edit are kept.
    const SaveDataMetadata edited = dialog.applyToMetadata(metadata);
    // An edit that changes nothing leaves the data untouched and marks nothing as changed.
    if (sameSpecimenData(edited, metadata))
        return;
    model->saveData().setMetadata(edited);
    // Emitted by hand, because setMetadata goes past the model. Through the connection made in
    // setModel it also refreshes the metadata text.
    emit model->metadataChanged();
}

void SaveDataDisplayWidget::exportForLibrary()
{
    const int row = targetSectionRow("invalid persistent model index to export");
    const SaveDataSector *sector = row >= 0 ? qAsConst(saveDataModel()->saveData()).sector(row) : nullptr;
    if (!sector)
        return;
    // Exports the processed spectrum under the point's final identification.
    exportSpectrumForLibrary(sector->exposure_data.processedSpectrum,
                             sector->identification_data.mineral_final_identification, this);
}

void SaveDataDisplayWidget::showSectionInExplorer()
{
    const int row = targetSectionRow("invalid persistent model index to show");
    if (row < 0)
        return;
    const QString folder = saveDataModel()->saveData().sectorFolderPath(row);
    // An empty path means the point has no folder on disk.
    if (folder.isEmpty()) {
        explainMissingFolder(row);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(folder)));
}

void SaveDataDisplayWidget::explainMissingFolder(int row)
{
    const SaveData &data = saveDataModel()->saveData();
    QString text = tr("Messpunkt Nr. %1 ist noch nicht gespeichert. Sein Ordner entsteht beim nächsten Speichern.");
    // An empty point outranks a missing folder, and "not yet stored" is the fallback. Point
    // numbers shown to the user are row + 1.
    if (data.sectors().at(row).isEmpty())
        text = tr("Messpunkt Nr. %1 enthält keine Daten und hat daher keinen Ordner.");
    else if (data.sectorFolderMissing(row))
        text = tr("Der Ordner von Messpunkt Nr. %1 lässt sich nicht lesen: Er fehlt.");
    QMessageBox::information(this, tr("Kein Ordner"), text.arg(row + 1), QMessageBox::Ok);
}

void SaveDataDisplayWidget::generateReportAdvanced()
{
    const int row = targetSectionRow("invalid persistent model index to generate report for");
    if (row >= 0 && upgradeIfRequired())
        showReportDialog(row);
}

bool SaveDataDisplayWidget::upgradeIfRequired()
{
    SaveDataModel *model = saveDataModel();
    // With no model, or nothing to write, the report goes ahead.
    if (!model)
        return true;
    if (!needsWriting(model->saveData()))
        return true;
    qCInfo(lcDataIo) << "old save data version or unsaved changes, re-writing data before generating report";
    if (saveBeforeReport)
        return saveBeforeReport();
    writeChangesToDisk();
    // Without a callback the report goes ahead even when writing failed.
    return true;
}

SaveDataModel *SaveDataDisplayWidget::saveDataModel() const
{
    return qobject_cast<SaveDataModel *>(ui->treeView->model());
}

int SaveDataDisplayWidget::targetSectionRow(const char *warning) const
{
    // Returns -1 and logs the given warning when the target has gone, is a child item, or there is
    // no model.
    if (!menuTarget.isValid() || menuTarget.parent().isValid() || !saveDataModel()) {
        qCWarning(lcUiGeneral) << warning;
        return -1;
    }
    return menuTarget.row();
}

void SaveDataDisplayWidget::showReportDialog(int row)
{
    // A report shows what the point's folder holds.
    const SaveData &data = saveDataModel()->saveData();
    const int folderNumber = data.sectorFolderNumber(row);
    // A stored point whose folder has gone since does not read back.
    if (folderNumber == 0 && !data.sectorFolderMissing(row)) {
        explainMissingFolder(row);
        return;
    }
    // Its text comes from the folder as read now, so that what lands in the
    // measurement while the dialog is open stays out; the generator takes
    // the pictures from the same folder. Of the other points only the
    // metadata are read, never their frames.
    SaveData stored;
    bool read = false;
    {
        const WaitCursor waitCursor;
        read = stored.loadLocation(data.path(), folderNumber, SaveData::PartData);
    }
    if (!read) {
        qCWarning(lcDataIo) << "no report: the folder of the point does not read back" << data.path() << row + 1;
        QMessageBox::warning(this, tr("Kein Bericht"),
                             tr("Der Ordner von Messpunkt Nr. %1 lässt sich nicht lesen. Ein Bericht zeigt, was "
                                "dieser Ordner enthält.")
                                 .arg(row + 1),
                             QMessageBox::Ok);
        return;
    }
    // The dialog takes a zero-based index: folder number 3 is entry 2 of the data read back.
    GenerateReportDialog dialog(&stored, folderNumber - 1, this);
    dialog.exec();
}

void SaveDataDisplayWidget::rememberSelectedItemRow()
{
    const QModelIndexList selected = ui->treeView->selectionModel()->selectedIndexes();
    // Only a selected child is remembered, by its row within its point; a selected point leaves
    // the previous value.
    if (!selected.isEmpty() && selected.first().parent().isValid())
        rememberedItemRow = selected.first().row();
}

void SaveDataDisplayWidget::selectRememberedItem()
{
    QAbstractItemModel *model = ui->treeView->model();
    const QModelIndex firstPoint = model->index(0, 0);
    ui->treeView->expand(firstPoint);
    if (model->rowCount() == 0) {
        selectionChanged(); // a reset selects nothing and says nothing: the preview follows here
        return;
    }
    // The remembered row is looked up under the first point, whatever point it was under before
    // the reset.
    ui->treeView->selectionModel()->select(model->index(rememberedItemRow, 0, firstPoint),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
