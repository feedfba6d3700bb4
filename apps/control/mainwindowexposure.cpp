// The main window's final exposures, from the request through the switch
// and the frame's arrival to their location: which locations await a frame,
// what a location holds of its exposure, and the laser correction of the
// exposure that the analysis window holds.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "ui_spectrumsettingsdialog.h"
#include "ui_videoacquisitionwindow.h"

#include "exposurecountdown.h"
#include "failuredisplay.h"
#include "failuretexts.h"
#include "laserwavelength.h"
#include "laserwavelengthdialog.h"
#include "linearmotor.h"
#include "logcategories.h"
#include "pendingmotion.h"
#include "replacedidentification.h"
#include "savedatamodel.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "spectrumsettingsdialog.h"
#include "videoacquisitionwindow.h"

#include <QEventLoop>

void MainWindow::storeAcquisitionParameters()
{
    ExposureSettings &settings = requestedExposure;
    settings.location = currentLocation();
    settings.exposureTime = ui->sBoxExposureTime->value();
    settings.gain = specSettingsDialog->ui->sBoxDefaultGain->value();
    settings.temperature = specSettingsDialog->ui->sBoxActTemp->value();
    settings.ndFilter = ui->cBoxSensitivity->currentText();
    settings.objective = videoWindow->ui->tLabelDisplayObjective->text();
    settings.calibration = calibrationFile.parameters();
    settings.calibrationLines = calibrationFile.lines();
}

// The exposure requested last is awaited while the device switches into it;
// a switch that failed or was superseded (Stop, another mode) ends it.
void MainWindow::awaitExposureSwitch(PendingMotion *switching)
{
    exposureSwitch = switching;
    connect(switching, &PendingMotion::completed, this, [this, switching] {
        if (exposureSwitch == switching)
            exposureSwitch = nullptr;
    });
}

// From its request until it ends: delivered, failed, discarded or stopped.
bool MainWindow::exposureAwaited() const
{
    return exposureSwitch
           || (device->currentMode() == RamanSpectrometerDevice::ModeAcquisitionActive && !exposureToEnd);
}

// The rows of the locations whose final frames are still awaited or being
// computed: they stay, even while empty, so that their frames find them.
QSet<int> MainWindow::locationsAwaitingFrames() const
{
    QList<QPersistentModelIndex> awaiting;
    if (exposureAwaited())
        awaiting.append(requestedExposure.location);
    if (!spectrumWatcher.isFinished() && !computingFrame.isVideoFrame)
        awaiting.append(computingFrame.settings.location);
    for (const SpectralFrame &frame : waitingFinalFrames)
        awaiting.append(frame.settings.location);
    QSet<int> rows;
    for (const QPersistentModelIndex &location : awaiting)
        if (location.isValid())
            rows.insert(location.row());
    return rows;
}

// A final frame has arrived and its spectrum is still to be computed or stored.
bool MainWindow::finalFrameOnItsWay() const
{
    return (!spectrumWatcher.isFinished() && !computingFrame.isVideoFrame) || !waitingFinalFrames.isEmpty();
}

// The final frames that have arrived go into their locations before a save:
// it waits, with the event loop running, until they are computed and stored.
void MainWindow::storeArrivedFinalFrames()
{
    if (!finalFrameOnItsWay())
        return;
    qCDebug(lcDataIo) << "saving waits for the final frames that have arrived";
    QEventLoop loop;
    // Connected after spectrumComputed, which stores a frame and starts the next one.
    connect(&spectrumWatcher, &QFutureWatcherBase::finished, &loop, [this, &loop] {
        if (!finalFrameOnItsWay())
            loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QPersistentModelIndex MainWindow::currentLocation() const
{
    return model->index(model->saveData().currentSectorIndex(), 0);
}

bool MainWindow::isCurrentLocation(const QPersistentModelIndex &location) const
{
    return location.isValid() && location.row() == model->saveData().currentSectorIndex();
}

bool MainWindow::analysisHoldsExposureOf(const QPersistentModelIndex &location) const
{
    return location.isValid() && analysedExposure.exposure.settings.location == location
           && analysisHoldsFinalExposure();
}

bool MainWindow::analysisHoldsFinalExposure() const
{
    const RamanData<Wavenumbers> &held = analysisWindow->processingWidget()->currentSpectrum();
    return analysedExposure.exposure.number != 0 && !held.y.isEmpty() && held.x == analysedExposure.handed.x
           && held.y == analysedExposure.handed.y;
}

bool MainWindow::analysisWindowIsEmpty() const
{
    return analysisWindow->processingWidget()->currentSpectrum().y.isEmpty();
}

// Stores the exposure of the current location again, the one the analysis
// window holds first; only into the location it was requested for.
void MainWindow::storeCurrentExposure()
{
    if (isCurrentLocation(analysedExposure.exposure.settings.location))
        storeExposure(analysedExposure.exposure);
    else if (isCurrentLocation(lastExposure.settings.location))
        storeExposure(lastExposure);
}

// A final exposure into its location, while that exists; storing it as the
// location holds it already changes nothing.
void MainWindow::storeExposure(const FinalExposure &stored)
{
    const ExposureSettings &settings = stored.settings;
    if (!settings.location.isValid())
        return;
    const SaveDataSector &held = model->saveData().sectors().at(settings.location.row());
    SaveDataSector location = held;
    location.ccd_raw = stored.sensorImage;
    location.raw_spectrum = stored.spectrumPlot;
    ExposureData &exposure = location.exposure_data;
    exposure.exp_time = settings.exposureTime;
    exposure.gain = settings.gain;
    exposure.cam_temp = settings.temperature;
    exposure.ND_filter_used = settings.ndFilter;
    exposure.exposure_objective = settings.objective;
    exposure.laser_wavelength
        = extractLaserWavelength(applyCalibration(stored.spectrum, settings.calibration), settings.laserOptions);
    exposure.calibrationLines = settings.calibrationLines;
    // Processed as the analysis window shows it, while it holds this exposure.
    const bool analysed
        = analysedExposure.exposure.number == stored.number && analysisHoldsExposureOf(settings.location);
    exposure.processedSpectrum = analysed ? analysisWindow->processingWidget()->processedSpectrum() : stored.processed;
    exposure.rawSpectrum = toRamanShift(stored.spectrum, settings.calibration, settings.laserOptions);
    exposure.ccdRaw = stored.frame;
    qCDebug(lcDataIo) << "ccd raw buffer size:" << exposure.ccdRaw.size();
    if (location.ccd_raw == held.ccd_raw && location.raw_spectrum == held.raw_spectrum
        && sameExposure(exposure, held.exposure_data))
        return;
    model->updateSector(settings.location.row(), location);
    updateSaveButton();
}

// The final exposure just shown replaces the exposure of the location it was
// requested for; the identification and pictures made on the one it
// replaces go with it, which the analysis window says.
void MainWindow::storeArrivedExposure(const ExposureSettings &requested)
{
    if (!requested.location.isValid()) {
        discardExposure();
        return;
    }
    FinalExposure exposure{shownSpectrumNumber, requested, currentRawSpectrum, lastRawFrame, {}, lastSensorImage,
                           spectrumWindow->spectrumPlotImage()};
    // A laser correction made while it was exposed or computed holds for it too.
    exposure.settings.laserOptions = laserWavelengthDialog->options();
    const ExposureSettings &settings = exposure.settings;
    SpectrumProcessingWidget *processing = analysisWindow->processingWidget();
    QString unstoredChoice;
    QString shown;
    if (!device->calibrationLampMotor()->isOn()) {
        unstoredChoice = leaveAnalysedExposure(settings.location);
        analyseArrivedExposure(exposure);
        shown = processing->identificationResult().finalIdentification;
    } else if (analysedExposure.exposure.settings.location == settings.location) {
        // The analysis window holds an earlier exposure, no longer this
        // location's and stored nowhere: it shows none.
        if (analysisHoldsFinalExposure()) {
            unstoredChoice = leaveAnalysedExposure(settings.location);
            processing->returnToAutomaticSuggestion();
            processing->setSpectrum({});
        }
        analysedExposure = AnalysedExposure();
    }
    SaveDataSector location = model->saveData().sectors().at(settings.location.row());
    const QString replaced = location.identification_data.mineral_final_identification;
    location.identification_data = IdentificationData();
    model->updateSector(settings.location.row(), location);
    analysisWindow->showNotice(replacedIdentificationNotice(unstoredChoice, replaced, shown));
    lastExposure = exposure;
    storeExposure(exposure);
    model->backupUnsaved();
}

// The analysis window moves on from the final exposure it holds to one
// arrived for a location: the result of another location's exposure is
// stored with that location. Returns a choice made by hand that no location
// keeps, else nothing.
QString MainWindow::leaveAnalysedExposure(const QPersistentModelIndex &arrivedFor)
{
    const QPersistentModelIndex &held = analysedExposure.exposure.settings.location;
    if (analysisHoldsFinalExposure() && held.isValid() && held != arrivedFor) {
        storeHeldAnalysis();
        return QString();
    }
    const SpectrumProcessingWidget *processing = analysisWindow->processingWidget();
    if (processing->resultChoice() == ResultChoice::AutomaticSuggestion)
        return QString();
    const QString choice = processing->identificationResult().finalIdentification;
    // Stored with the exposure replaced, it goes with that one.
    if (analysisHoldsExposureOf(arrivedFor)
        && model->saveData().sectors().at(arrivedFor.row()).identification_data.mineral_final_identification == choice)
        return QString();
    return choice;
}

// The analysis window searches the exposure as it is stored and shows the
// exposure's own suggestion: a row picked, a name typed or "nicht
// identifiziert" chosen for the spectrum it held is not this one's.
void MainWindow::analyseArrivedExposure(FinalExposure &exposure)
{
    const ExposureSettings &settings = exposure.settings;
    SpectrumProcessingWidget *processing = analysisWindow->processingWidget();
    const RamanData<Wavenumbers> handed = toRamanShift(exposure.spectrum, settings.calibration, settings.laserOptions);
    processing->returnToAutomaticSuggestion();
    processing->setSpectrum(handed);
    exposure.processed = processing->processedSpectrum();
    analysedExposure = {exposure, handed};
}

// The location the exposure was requested for is gone: the exposure goes
// into no other.
void MainWindow::discardExposure()
{
    qCWarning(lcDataIo) << "final exposure discarded: the location it was requested for no longer exists";
    ui->statusBar->showMessage(
        tr("Aufnahme verworfen: Die Messung, für die sie angefordert wurde, gibt es nicht mehr."));
}

// A late frame that a location kept is said with that location; one whose
// location is gone was said discarded.
void MainWindow::sayLateExposureKept(const QPersistentModelIndex &location, bool replaced)
{
    if (location.isValid())
        failures->showFailure(lateExposureKeptText(location.row() + 1, replaced));
}

// The laser options changed: they correct the final exposure that the
// analysis window holds; a window without one gets the spectrum shown.
// Exposures still on their way take them when they arrive.
void MainWindow::resendSpectrumForAnalysis()
{
    if (analysisHoldsFinalExposure())
        correctLaserWavelength(laserWavelengthDialog->options());
    else
        analysisWindow->processingWidget()->setSpectrum(calibratedSpectrum(currentRawSpectrum));
}

// The analysis window and the held exposure's location get the exposure
// converted with the options, so its spectra and laser wavelength agree,
// also when later exposures went elsewhere.
void MainWindow::correctLaserWavelength(const LaserWavelengthOptions &options)
{
    FinalExposure &held = analysedExposure.exposure;
    held.settings.laserOptions = options;
    analysedExposure.handed = toRamanShift(held.spectrum, held.settings.calibration, options);
    analysisWindow->processingWidget()->setSpectrum(analysedExposure.handed);
    held.processed = analysisWindow->processingWidget()->processedSpectrum();
    if (lastExposure.number == held.number)
        lastExposure = held;
    storeExposure(held);
}

// An exposure that failed or was not delivered in time ends.
void MainWindow::endFailedExposure()
{
    if (device->currentMode() != RamanSpectrometerDevice::ModeAcquisitionActive)
        return;
    failures->showFailure(exposureFailureText(ExposureFailure::Failed));
    endExposure();
}

// An exposure that ended, delivered or failed, returns the device to the
// exposure mode: at once when it can, else once it is connected and done
// with the referencing of a reconnection. Nothing asks the user meanwhile.
void MainWindow::endExposure()
{
    exposureToEnd = true;
    countdown->review();
    returnToExposureMode();
}

void MainWindow::returnToExposureMode()
{
    if (!exposureToEnd || !device->isConnected())
        return;
    const Mode mode = device->currentMode();
    if (mode == RamanSpectrometerDevice::ModeInvalid && device->isBusy())
        return;
    if (mode == RamanSpectrometerDevice::ModeAcquisitionActive || mode == RamanSpectrometerDevice::ModeInvalid)
        setupOperationMode(RamanSpectrometerDevice::ModeAcquisition);
    exposureToEnd = false;
}
