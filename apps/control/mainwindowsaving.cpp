// The main window's measurement: what goes into the current location and the
// specimen's metadata, the questions before data is replaced or lost, new
// locations and specimens, saving and closing.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "ui_videoacquisitionwindow.h"

#include "asicamera.h"
#include "asi1600mmc.h"
#include "asi185cam.h"
#include "backups.h"
#include "beamsafetyreport.h"
#include "calibration.h"
#include "folderswap.h"
#include "identificationresult.h"
#include "laserwavelength.h"
#include "laserwavelengthdialog.h"
#include "logcategories.h"
#include "otherversionquestion.h"
#include "pathmanager.h"
#include "pendingmotion.h"
#include "rlibrary.h"
#include "sampledatadialog.h"
#include "savedatamodel.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "spectrumsettingsdialog.h"
#include "storenoticebox.h"
#include "ui_spectrumsettingsdialog.h"
#include "videoacquisitionwindow.h"
#include "videosettingsdialog.h"
#include "waitcursor.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QtConcurrent>

bool MainWindow::askOverwriteOrNewMeasurement()
{
    QMessageBox box(QMessageBox::Question, tr("Daten ersetzen"),
                    tr("Es sind bereits Daten vorhanden. Sollen diese überschrieben werden, oder soll eine neue "
                       "Messung erstellt werden?"));
    QPushButton *overwrite = box.addButton(tr("Überschreiben"), QMessageBox::DestructiveRole);
    overwrite->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    QPushButton *cancel = box.addButton(tr("Abbrechen"), QMessageBox::RejectRole);
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    QPushButton *newLocation = box.addButton(tr("Neue Messung"), QMessageBox::AcceptRole);
    newLocation->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    box.setDefaultButton(overwrite);
    box.exec();
    if (box.clickedButton() == overwrite)
        return true;
    if (box.clickedButton() == newLocation) {
        newMeasurement();
        return true;
    }
    return false;
}

// A result changed since its exposure was saved counts as a change.
bool MainWindow::querySaveChanges()
{
    storeHeldAnalysis();
    if (!model->saveData().hasUnsavedChanges())
        return true;
    const auto answer = QMessageBox::question(
        this, tr("Änderungen speichern"),
        tr("Die aktuelle Probe hat ungespeicherte Änderungen. Sollen diese gespeichert werden?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return saveRamanData();
    return answer == QMessageBox::No;
}

// The live picture with the objective and width it was taken at; without a
// picture the location keeps what it has.
void MainWindow::storeSampleImage(bool keepExisting)
{
    if (videoWindow->currentImage().isNull())
        return;
    if (!model->saveData().constCurrentSector().with_laser.isNull()) {
        if (keepExisting || !askOverwriteOrNewMeasurement())
            return;
    }
    SaveDataSector location = model->saveData().constCurrentSector();
    const int overlays = (videoWindow->ui->cBoxWithMicronScale->isChecked() ? VideoAcquisitionWindow::OverlayMicronScale : 0)
                         | (videoWindow->ui->cBoxWithCrosshair->isChecked() ? VideoAcquisitionWindow::OverlayCrosshair : 0);
    const VideoPicture &picture = videoWindow->picture();
    location.with_laser = overlays ? videoWindow->imageWithOverlays(overlays) : picture.image;
    location.image_width = picture.widthText();
    location.exposure_objective = picture.objective.name();
    model->updateCurrentSector(location);
    updateSaveButton();
}

// The analysis window's result goes into the location of the exposure it
// holds, and, asked for by the user, into any location while it holds none.
// A completion (keepExisting) stores it with the exposure's own location.
void MainWindow::storeAnalysisResult(bool keepExisting)
{
    if (keepExisting) {
        storeHeldAnalysis();
        return;
    }
    const bool ownExposure = analysisHoldsExposureOf(currentLocation());
    if (!ownExposure && !analysisWindowIsEmpty()) {
        qCWarning(lcDataIo) << "analysis not stored: it is not of the current location's exposure";
        ui->statusBar->showMessage(
            tr("Analyse nicht gespeichert: Sie gehört nicht zur Aufnahme der aktiven Messung."), 10000);
        return;
    }
    if (!model->saveData().constCurrentSector().identification_data.searchresult.isNull()) {
        if (!askOverwriteOrNewMeasurement())
            return;
        // "Neue Messung": the exposure and its analysis go on in the new location.
        QPersistentModelIndex &analysedLocation = analysedExposure.exposure.settings.location;
        if (ownExposure && !isCurrentLocation(analysedLocation)) {
            if (lastExposure.settings.location == analysedLocation)
                lastExposure.settings.location = currentLocation();
            analysedLocation = currentLocation();
        }
    }
    storeCurrentExposure();
    SaveDataSector location = model->saveData().constCurrentSector();
    storeIdentification(*analysisWindow->processingWidget(), location.identification_data);
    model->updateCurrentSector(location);
    updateSaveButton();
}

// The result that the analysis window shows for the final exposure it holds
// goes into that exposure's location, whichever is current, with the
// exposure processed as shown; a result changed since it was stored there
// replaces the stored one.
void MainWindow::storeHeldAnalysis()
{
    const QPersistentModelIndex &held = analysedExposure.exposure.settings.location;
    if (!analysisHoldsExposureOf(held))
        return;
    const SpectrumProcessingWidget &processing = *analysisWindow->processingWidget();
    const IdentificationData &stored = model->saveData().sectors().at(held.row()).identification_data;
    if (!stored.searchresult.isNull() && storesResult(stored, processing.identificationResult()))
        return;
    storeExposure(analysedExposure.exposure);
    SaveDataSector location = model->saveData().sectors().at(held.row());
    storeIdentification(processing, location.identification_data);
    model->updateSector(held.row(), location);
    updateSaveButton();
}

void MainWindow::storeOverviewImage(bool candidate)
{
    if (videoWindow->currentImage().isNull())
        return;
    const bool hasOverview = !model->saveData().metadata().overview.isNull();
    if (hasOverview && !overviewImagePending && (candidate || !askOverwriteOrNewMeasurement()))
        return;
    SaveDataMetadata metadata = model->saveData().metadata();
    metadata.overview = videoWindow->currentImage();
    model->setMetadata(metadata);
    updateSaveButton();
}

void MainWindow::updateStoredMetadata()
{
    qCDebug(lcDataIo) << "updating stored general metadata";
    const SaveData before = model->saveData();
    SaveDataMetadata metadata = sampleDataDialog->applyToMetadata(before.metadata());
    metadata.created_date = QDateTime::currentDateTime();
    model->setMetadata(metadata);
    // The automatic backup is named after the specimen; it moves to a new
    // name, so that the one a save removes is the only one.
    if (model->saveData().defaultName() != before.defaultName()) {
        before.removeBackup();
        if (model->saveData().hasUnsavedChanges())
            model->backupUnsaved();
    }
    updateSaveButton();
}

void MainWindow::updateSpecimenName(const QString &name)
{
    qCDebug(lcUiGeneral) << "specimen name changed, new name:" << name;
    updateStoredMetadata();
}

void MainWindow::showSpecimenMetadataDialog()
{
    sampleDataDialog->show();
}

// Stores what the current location still lacks, without asking. Its
// exposure and analysis go in only when taken for this very location.
void MainWindow::completeCurrentLocation()
{
    storeSampleImage(true);
    storeCurrentExposure();
    storeAnalysisResult(true);
}

void MainWindow::newMeasurement()
{
    qCDebug(lcDataIo) << "creating new save data sector";
    completeCurrentLocation();
    if (model->saveData().hasUnsavedChanges())
        model->backupUnsaved();
    model->addSector(locationsAwaitingFrames());
    ui->statusBar->showMessage(tr("Neue Messung Nummer %1 angelegt.").arg(model->rowCount()), 10000);
    updateSaveButton();
}

bool MainWindow::newSample(bool force)
{
    qCDebug(lcDataIo) << "creating new sample";
    if (!force && !querySaveChanges())
        return false;
    model->clear();
    model->addSector();
    sampleDataDialog->loadDefaults();
    overviewImagePending = true;
    // The picture shown is of the previous specimen; a video that runs goes
    // on as a new run.
    videoRuns.specimenBegan();
    if (device->currentMode() == RamanSpectrometerDevice::ModeVideoColorActive) {
        device->imagingCamera()->abortAcquisition();
        startVideo();
    } else {
        videoWindow->clearImage();
    }
    updateSaveButton();
    return true;
}

bool MainWindow::saveRamanData()
{
    if (!sampleDataDialog->isDataConfirmed() && sampleDataDialog->exec() != QDialog::Accepted)
        return false;
    storeArrivedFinalFrames();
    completeCurrentLocation();
    if (!mayReplaceOtherVersion(this, model->saveData()))
        return false;
    const QString folder = PathManager::instance()->savePath();
    updateStoredMetadata();
    bool saved = false;
    StoreNotice notice;
    const quint64 failedBackupsBefore = failedBackups();
    {
        const WaitCursor waitCursor;
        saved = model->store(folder, -1, &notice);
    }
    if (saved) {
        model->saveData().removeBackup();
        updateSaveButton();
        showStoreNotice(this, notice);
        return true;
    }
    qCWarning(lcDataIo) << "saveRamanData saving data to disk failed";
    QMessageBox::warning(this, tr("Fehler beim Speichern"), storeFailureText(failedBackupsBefore), QMessageBox::Ok);
    return false;
}

// Removes or moves in, on the pool, what killed saves left beside the
// measurements and their unsaved backups, and what killed removals of
// unsaved backups left.
void MainWindow::finishInterruptedSaves()
{
    QtConcurrent::run([saveFolder = PathManager::instance()->savePath(), backups = backupBasePath()] {
        QStringList unsavedDays;
        if (!backups.isEmpty()) {
            const QString unsaved = backups + QStringLiteral("unsaved/");
            for (const QString &day : QDir(unsaved).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                unsavedDays.append(unsaved + day);
        }
        finishInterruptedStoresIn(saveFolder);
        for (const QString &folder : qAsConst(unsavedDays)) {
            finishInterruptedStoresIn(folder);
            finishBackupRemovalsIn(folder);
        }
    });
}

// Saved as it stands: stored, and nothing that a save writes changed since.
void MainWindow::updateSaveButton()
{
    const SaveData &data = model->saveData();
    const bool saved = !data.path().isEmpty() && !data.hasUnsavedChanges();
    ui->tButtSave->setStyleSheet(saved ? QStringLiteral("color: rgb(70,174,20)") : QStringLiteral("color: rgb(181,55,23)"));
    offerSaveWhenItStores();
}

// Saving stores something when a location holds data or when the current
// location gets the live picture: one that arrived since the video last
// started and since the specimen began.
void MainWindow::offerSaveWhenItStores()
{
    const int locations = model->saveData().nonEmptySectorCount();
    ui->tButtSave->setEnabled(locations >= 1 || !videoWindow->currentImage().isNull());
    // A new text sets the shortcut to the text's mnemonic.
    const QKeySequence shortcut = ui->tButtSave->shortcut();
    ui->tButtSave->setText(locations != 0 ? tr("Speichern (%1)").arg(locations) : tr("Speichern"));
    ui->tButtSave->setShortcut(shortcut);
}

// Closing leaves a blocking filter in the beam, as Stop does, or tells the
// user that it could not.
void MainWindow::blockBeamBeforeClosing()
{
    blockBeamForClosing(this, device, selectedDensity());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!querySaveChanges()) {
        event->ignore();
        return;
    }
    device->imagingCamera()->abortAcquisition();
    device->spectralCamera()->abortAcquisition();
    qCInfo(lcSystem) << "Exiting.";
    // Nothing that arrives from now on may reach the windows about to go.
    for (QObject *source : std::initializer_list<QObject *>{device, device->spectralCamera(), device->imagingCamera(),
                                                          &spectrumWatcher, &identificationWatcher})
        disconnect(source, nullptr, this, nullptr);
    disconnect(library.data(), nullptr, this, nullptr);
    // Nor what was posted before: the closing wait runs the event loop.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    blockBeamBeforeClosing();
    for (const QPointer<QWidget> &window : qAsConst(windowsDeletedAtClose)) {
        if (window)
            window->deleteLater();
    }
    saveSettingsAndQuit();
}
