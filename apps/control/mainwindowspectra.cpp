// The main window's spectra: frames into spectra, the calibrated display,
// live identification, the automatic calibration and the calibration mode.
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "ui_spectrumacquisitionwindow.h"

#include "autocalibration.h"
#include "calibration.h"
#include "cameraimages.h"
#include "correlationparameters.h"
#include "identificationdata.h"
#include "identificationresult.h"
#include "laserwavelength.h"
#include "laserwavelengthdialog.h"
#include "linearmotor.h"
#include "logcategories.h"
#include "pathmanager.h"
#include "processing.h"
#include "rlibrary.h"
#include "savedatamodel.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "standingstatustext.h"

#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QTextStream>
#include <QtConcurrent>

namespace {

constexpr double shownScoreAbove = 4.0;

} // namespace

QString matchText(const QVector<double> &scores, const std::function<QString(int)> &nameOf)
{
    if (scores.isEmpty())
        return MainWindow::tr("(unbekannt)");
    const int best = int(std::max_element(scores.begin(), scores.end()) - scores.begin());
    if (!(scores[best] > shownScoreAbove))
        return MainWindow::tr("(unbekannt)");
    return MainWindow::tr("%1 (Score %2)").arg(nameOf(best), QString::number(scores[best], 'g', 2));
}

QString identifySpectrum(RamanData<Wavenumbers> spectrum, RLibrary *library)
{
    const RamanData<Wavenumbers> query = spectrum.rebinnedToCommonGrid();
    const QVector<double> scores = library->computeCorrelations(query, defaultIdentificationOptions(),
                                                                CorrelationMode::Automatic, CorrelationParameters());
    return matchText(scores, [library](int index) { return library->info(index).name; });
}

void MainWindow::processExposureData(QSize size, QVector<uint16_t> frame, bool isVideoFrame)
{
    qCInfo(lcDataAcquisition) << "processing exposure data";
    SpectralFrame arrived{size, frame, isVideoFrame, {}, false};
    if (!isVideoFrame) {
        arrived.settings = requestedExposure;
        // Integrated before its mode ended, it is kept as any exposure.
        arrived.late = lateExposureAwaited;
        lateExposureAwaited = false;
    }
    if (spectrumWatcher.isFinished()) {
        startSpectrumComputation(arrived);
    } else if (isVideoFrame) {
        qCWarning(lcDataAcquisition) << "skipping exposure frame processing: previous frame not done, CPU overload?";
    } else {
        qCDebug(lcDataAcquisition) << "final exposure waits for the running frame computation";
        waitingFinalFrames.enqueue(arrived);
    }
    if (!isVideoFrame)
        qCDebug(lcDataAcquisition) << "long-time exposure completed";
}

void MainWindow::startSpectrumComputation(const SpectralFrame &frame)
{
    computingFrame = frame;
    spectrumWatcher.setFuture(QtConcurrent::run([frame] {
        ComputedFrame computed{computeSpectrumFromCCD(frame.size, frame.pixels), QImage()};
        // A final exposure's picture is stored at full resolution.
        if (!frame.isVideoFrame)
            computed.sensorImage = monoFrameToImage(frame.size, frame.pixels);
        return computed;
    }));
}

void MainWindow::spectrumComputed()
{
    const ComputedFrame result = spectrumWatcher.result();
    const RamanData<RawPixels> &spectrum = result.spectrum;
    const SpectralFrame computed = computingFrame;
    if (!waitingFinalFrames.isEmpty())
        startSpectrumComputation(waitingFinalFrames.dequeue());
    // The pixels and picture stored with a final exposure are those of its own frame.
    if (!computed.isVideoFrame) {
        lastRawFrame = computed.pixels;
        lastSensorImage = result.sensorImage;
    }
    // Whether a late frame replaces an exposure is said once it is stored.
    const QPersistentModelIndex &location = computed.settings.location;
    const bool replaces = computed.late && location.isValid()
                          && hasExposure(model->saveData().sectors().at(location.row()).exposure_data);
    showSpectrum(spectrum, computed.isVideoFrame, computed.settings);
    if (computed.late)
        sayLateExposureKept(location, replaces);
    const ShownSpectrum shown{shownSpectrumNumber, spectrum, computed.isVideoFrame ? previewsStarted : 0};
    // A final spectrum is named by the analysis window's result when that
    // window holds it, else by nothing but its own identification, which
    // waits for a running one.
    if (!computed.isVideoFrame) {
        spectrumWindow->ui->analysisResultLabel->clear();
        showAnalysisResultInLabel();
    }
    if (identificationWatcher.isFinished())
        startIdentification(shown);
    else if (!computed.isVideoFrame)
        finalSpectrumToIdentify = shown;
}

void MainWindow::startIdentification(const ShownSpectrum &shown)
{
    identifiedSpectrumNumber = shown.number;
    // Converted on the pool thread, with the calibration and laser options of now.
    identificationWatcher.setFuture(
        QtConcurrent::run([spectrum = shown.spectrum, calibration = calibrationFile.parameters(),
                           options = laserWavelengthDialog->options(), library = library, preview = shown.preview] {
            // What its baseline left unconverged goes to the window, which says it.
            const UnconvergedFitsCollector baseline;
            return LiveIdentification{
                identifySpectrum(toRamanShift(spectrum, calibration, options), library.data()),
                baseline.collected(), preview};
        }));
}

void MainWindow::showIdentification()
{
    const LiveIdentification identification = identificationWatcher.result();
    // A final spectrum shown is named by its own identification only, and
    // only while the analysis window does not hold it.
    if (!shownSpectrumIsFinal || (identifiedSpectrumNumber == shownSpectrumNumber && !analysisHoldsShownSpectrum()))
        spectrumWindow->ui->analysisResultLabel->setText(identification.text);
    warnOfUnconvergedBaseline(identification);
    if (finalSpectrumToIdentify.number != 0) {
        startIdentification(finalSpectrumToIdentify);
        finalSpectrumToIdentify = ShownSpectrum();
    }
}

bool MainWindow::analysisHoldsShownSpectrum() const
{
    return shownSpectrumIsFinal && analysedExposure.exposure.number == shownSpectrumNumber
           && analysisHoldsFinalExposure();
}

// The label names a final spectrum that the analysis window holds by that
// window's result and its score, as a save stores them and the summary
// prints them.
void MainWindow::showAnalysisResultInLabel()
{
    if (!analysisHoldsShownSpectrum())
        return;
    IdentificationData result;
    storeIdentificationResult(analysisWindow->processingWidget()->identificationResult(), result);
    const QString &name = result.mineral_final_identification;
    spectrumWindow->ui->analysisResultLabel->setText(name.isEmpty() ? tr("(unbekannt)")
                                                                    : name + scoreAfterMineral(result));
}

// A baseline whose fits stopped at their limit is said for each final
// spectrum, and once in a preview: a preview's spectra are much alike.
void MainWindow::warnOfUnconvergedBaseline(const LiveIdentification &identification)
{
    if (identification.baseline.count == 0)
        return;
    if (identification.preview == 0) {
        qCWarning(lcDataAlgorithms).noquote()
            << unconvergedFitsText(identification.baseline) << "in a final spectrum's identification";
        return;
    }
    if (identification.preview == unconvergedBaselineSaidIn)
        return;
    unconvergedBaselineSaidIn = identification.preview;
    qCWarning(lcDataAlgorithms).noquote() << unconvergedFitsText(identification.baseline)
                                          << "in a preview spectrum's identification, said once per preview";
}

void MainWindow::setCurrentSpectrum(RamanData<RawPixels> spectrum, bool isVideoFrame)
{
    showSpectrum(spectrum, isVideoFrame, requestedExposure);
}

void MainWindow::showSpectrum(const RamanData<RawPixels> &spectrum, bool isVideoFrame,
                              const ExposureSettings &settings)
{
    if (currentSelectedMode() == RamanSpectrometerDevice::ModePreview
        && spectrumWindow->ui->cBoxCumulateResults->isChecked()) {
        accumulator.add(spectrum.y);
        currentRawSpectrum.x = spectrum.x;
        currentRawSpectrum.y = accumulator.average();
    } else {
        currentRawSpectrum = spectrum;
    }
    ++shownSpectrumNumber;
    shownSpectrumIsFinal = !isVideoFrame;
    const RamanData<Wavenumbers> shown = calibratedSpectrum(currentRawSpectrum);
    spectrumWindow->displaySpectrum(shown);
    if (isVideoFrame)
        return;
    storeArrivedExposure(settings);
}

RamanData<Wavenumbers> toRamanShift(const RamanData<RawPixels> &spectrum, const CalibrationParameters &calibration,
                                    const LaserWavelengthOptions &options)
{
    if (!std::isfinite(calibration.c2))
        return spectrum.withUnit<Wavenumbers>();
    return toWavenumbers(applyCalibration(spectrum, calibration), options);
}

RamanData<Wavenumbers> MainWindow::calibratedSpectrum(const RamanData<RawPixels> &spectrum) const
{
    return toRamanShift(spectrum, calibrationFile.parameters(), laserWavelengthDialog->options());
}

void MainWindow::performAutoCalibration()
{
    if (currentRawSpectrum.x.isEmpty() || currentRawSpectrum.y.isEmpty()) {
        QMessageBox::information(this, tr("Keine Daten"), tr("Bitte zuerst ein Kalibrationsspektrum aufnehmen."),
                                 QMessageBox::Ok);
        return;
    }
    const CalibrationPeakSet peaks = findCalibrationPeaks(currentRawSpectrum, calibrationReferenceLines());
    double residual = 0.0;
    const CalibrationLines lines = peaks.matchCalibrationLines(&residual);
    if (residual == -1.0) {
        QMessageBox::information(this, tr("Kalibration fehlgeschlagen"),
                                 tr("Automatische Kalibration fehlgeschlagen, sind Linien im Spektrum erkennbar?"),
                                 QMessageBox::Ok);
        return;
    }
    const auto answer = QMessageBox::question(
        this, tr("Automatische Kalibration"),
        tr("Kalibration abgeschlossen, r=%1. Neue Kalibration übernehmen und speichern?")
            .arg(QString::number(residual, 'g', 6)),
        QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        writeCalibration(lines);
}

// Replaces the calibration file only once the new one is completely written.
void MainWindow::writeCalibration(const CalibrationLines &lines)
{
    const QString path = PathManager::instance()->calibrationFilePath();
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (written) {
        QTextStream stream(&file);
        writeCalibrationLines(lines, stream);
        stream.flush();
        written = stream.status() == QTextStream::Ok && file.commit();
    }
    if (written) {
        qCInfo(lcDataIo) << "calibration written to" << path;
        calibrationFile.replace(lines);
        return;
    }
    qCWarning(lcDataIo) << "calibration not written to" << path << file.errorString();
    QMessageBox::warning(this, tr("Automatische Kalibration"),
                         tr("Konnte Datei %1 nicht zum Schreiben öffnen. Ist die Datei in einem anderen Programm "
                            "geöffnet? Kalibration wurde nicht gespeichert.")
                             .arg(path));
}

void MainWindow::setCalibrationMode(bool on)
{
    if (on) {
        // Unsaved data are asked about first; Cancel leaves the mode off.
        if (!newSample(false)) {
            const bool blocked = ui->actionCalibrationLamp->blockSignals(true);
            ui->actionCalibrationLamp->setChecked(false);
            ui->actionCalibrationLamp->blockSignals(blocked);
            return;
        }
        device->setCalibrationLamp(true);
        device->calibrationLampMotor()->moveOn();
        standingText->show(tr("Kalibrationsmodus"));
    } else {
        device->setCalibrationLamp(false);
        device->calibrationLampMotor()->moveOff();
        standingText->withdraw();
        ui->statusBar->clearMessage();
        newSample(false);
    }
}
