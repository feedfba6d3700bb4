/*
 * The main control window links the spectrometer device, its two cameras, the motor card and the
 * other windows. The constructor builds the child windows, wires them through connectDevice,
 * connectMeasurement, connectWindows and connectControls, and then applies the stored values. A
 * mode request from a button or an action goes through setupOperationMode to device->requestMode;
 * the device's stateReached signal then drives beginDeviceOperationInState, which starts the
 * preview, the video or the exposure. Members such as activateImmediately, exposureToEnd,
 * failedSwitch, postponedText and saidBeam carry what one handler must tell a later one, and the
 * review methods withdraw shown texts once their causes end.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "ui_spectrumacquisitionwindow.h"
#include "ui_spectrumsettingsdialog.h"
#include "ui_videoacquisitionwindow.h"
#include "ui_videosettingsdialog.h"

#include "asi1600mmc.h"
#include "asi185cam.h"
#include "beamsafetyreport.h"
#include "failuredisplay.h"
#include "failuretexts.h"
#include "cameraimages.h"
#include "cameracalls.h"
#include "controllerinterface.h"
#include "dialogdisplaysavedata.h"
#include "exposurecountdown.h"
#include "filterwheelmotor.h"
#include "languages.h"
#include "laserwavelengthdialog.h"
#include "librarymanagementdialog.h"
#include "linearmotor.h"
#include "logcategories.h"
#include "motorcontroldialog.h"
#include "pathmanager.h"
#include "pendingmotion.h"
#include "rlibrary.h"
#include "sampledatadialog.h"
#include "savedatadisplaywidget.h"
#include "savedatamodel.h"
#include "spectrumacquisitionwindow.h"
#include "spectrumanalysiswindow.h"
#include "spectrumprocessingwidget.h"
#include "spectrumsettingsdialog.h"
#include "standingstatustext.h"
#include "suiteversion.h"
#include "videoacquisitionwindow.h"
#include "videosettingsdialog.h"
#include "wheelforscrolling.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {

// Settings keys. The control handlers write the gain, sensitivity and brightness keys; they are
// read back at start or when the device connects.
const QString coolingKey = QStringLiteral("ASI1600MMC/cool_on");
const QString gainKey = QStringLiteral("mainwindow/sBoxGain");
const QString sensitivityKey = QStringLiteral("mainwindow/PreviewSensitivity");
const QString brightnessHintKey = QStringLiteral("mainwindow/hSliBrightnessHint");
const QString brightnessBaseKey = QStringLiteral("mainwindow/BrightnessBase");
const QString secondsKey = QStringLiteral("mainwindow/exp_factor_seconds");

constexpr int autoMaxBrightnessControl = 12; // ASI_AUTO_MAX_BRIGHTNESS
// Filters whose density is above this are left out of the density box.
constexpr double highestOfferedDensity = 99.0;
// Gain set while the video window's high-quality box is checked; the earlier gain is kept in
// savedImagingGain.
constexpr int highQualityGain = 50;
// Value given to the imaging exposure slider when the window starts.
constexpr int imagingExposureAtStart = 200;

// Sets a widget with its own signals blocked, so its handlers do not run.
template <typename W, typename F>
void setSilently(W *widget, F set)
{
    // blockSignals returns the earlier state, and that state is restored afterwards, so a nested
    // silent set does not unblock the widget too early.
    const bool blocked = widget->blockSignals(true);
    set(widget);
    widget->blockSignals(blocked);
}

void storeSetting(const QString &key, const QVariant &value)
{
    QSettings().setValue(key, value);
}

struct PreviewPreset
{
    int exposure; // µs
    int gain;
};

// Maps the preview sensitivity index to an exposure in µs and a gain. Indices 2 and 3 share one
// preset, and any other index logs a warning and falls back. For example, index 1 gives 200000 µs
// at gain 595.
PreviewPreset previewPreset(int sensitivity)
{
    switch (sensitivity) {
    case 0:
        return {250, 5};
    case 1:
        return {200000, 595};
    case 2:
    case 3:
        return {400000, 595};
    case 4:
        return {800000, 595};
    default:
        qCWarning(lcHwGeneral) << "Invalid preview mode index" << sensitivity << "using defaults";
        return {250, 595};
    }
}

// A button whose text grows with a count has the width of its widest usual
// text from the start: the window keeps its width as the count grows.
void reserveWidth(QAbstractButton *button, const QString &widest)
{
    const QString shown = button->text();
    // A new text sets the shortcut to the text's mnemonic.
    const QKeySequence shortcut = button->shortcut();
    button->setText(widest);
    // The minimum width is the size hint measured with the widest text; the text actually shown
    // and its shortcut are then put back.
    button->setMinimumWidth(button->sizeHint().width());
    button->setText(shown);
    button->setShortcut(shortcut);
}

QLineEdit *collectionNumberEdit(SampleDataDialog *dialog)
{
    // Found by object name among the dialog's children; the specimen label and its update both
    // read this field.
    return dialog->findChild<QLineEdit *>(QStringLiteral("EditCollectionNumber"));
}

} // namespace

MainWindow::MainWindow(RamanSpectrometerDevice *device, QWidget *parent)
    : QMainWindow(parent)
    , specSettingsDialog(nullptr)
    , videoSettingsDialog(nullptr)
    , library(newSharedLibrary())
    , device(device)
    , calibrationFile(PathManager::instance()->calibrationFilePath())
    , model(new SaveDataModel(this))
    , geometryRestore(this, QStringLiteral("OrvexMainWindow"))
{
    QSettings settings;
    ui = new Ui::MainWindow;
    ui->setupUi(this);
    keepWheelForScrolling(ui->controlsScrollArea);
    setWindowTitle(QStringLiteral("Orvex %2").arg(QLatin1String(suiteVersion)));
    statusLabel = new QLabel(this);
    ui->statusBar->addPermanentWidget(statusLabel, 0);
    failures = std::make_unique<FailureDisplay>(ui->statusBar, ui->labelFailure, ui->failureArea);
    standingText = new StandingStatusText(ui->statusBar);
    // The countdown asks through these two callbacks whether an exposure is still awaited and
    // whether the device reports the beam as overdue.
    countdown = std::make_unique<ExposureCountdown>(
        ui->EditRestzeit, [this] { return exposureAwaited(); },
        [this] { return this->device->beamReport().state == BeamReport::State::Overdue; });
    connectDevice();

    motorControlDialog = new MotorControlDialog(device, this);
    videoWindow = new VideoAcquisitionWindow(device);
    analysisWindow = new SpectrumAnalysisWindow;
    laserWavelengthDialog = new LaserWavelengthDialog(this);
    sampleDataDialog = new SampleDataDialog(this);

    // A fresh model holding one sector; overviewImagePending marks that this measurement still
    // needs an overview picture.
    model->clear();
    model->addSector();
    sampleDataDialog->loadDefaults();
    overviewImagePending = true;
    updateSaveButton();
    library->readLibraryFromDiskAsync();
    finishInterruptedSaves();

    connect(library.data(), &RLibrary::dataChanged, this, &MainWindow::warnOnEmptyLibrary);
    displayDialog = new DialogDisplaySaveData(model);
    displayDialog->displayWidget()->setLibrary(library);
    displayDialog->displayWidget()->setAllowedActions(2);
    // A report saves as the save button does: the current location completed first.
    displayDialog->displayWidget()->setSaveBeforeReport([this] { return saveRamanData(); });
    spectrumWindow = new SpectrumAcquisitionWindow(device);
    specSettingsDialog = new SpectrumSettingsDialog(device->spectralCamera());
    populateLanguageMenu(ui->menuLanguage);

    connectMeasurement();
    updateSpecimenLabelFromDialog();
    populateNDFilterBox();

    // The two cooling controls mirror each other. Each sets the other silently, so one change runs
    // updateCoolingOptions once instead of bouncing between them.
    connect(ui->CheckBoxCool, &QCheckBox::toggled, this, [this](bool on) {
        setSilently(specSettingsDialog->ui->coolingGroupBox, [on](QGroupBox *box) { box->setChecked(on); });
        updateCoolingOptions();
    });
    connect(specSettingsDialog->ui->coolingGroupBox, &QGroupBox::toggled, this, [this](bool on) {
        setSilently(ui->CheckBoxCool, [on](QCheckBox *box) { box->setChecked(on); });
        updateCoolingOptions();
    });
    // The stored region goes to both the camera and the spectrum window, so both start with the
    // same region.
    const QRect region = device->spectralCamera()->loadStoredROI();
    postCameraRegion(device->spectralCamera(), region);
    spectrumWindow->setROI(region);

    exposureInSeconds = settings.value(secondsKey, false).toBool();
    specSettingsDialog->ui->cBoxTimeInSeconds->setChecked(exposureInSeconds);

    videoSettingsDialog = new VideoSettingsDialog(device->imagingCamera());
    // The laser and sample dialogs are not in this list, because this window is their parent.
    windowsDeletedAtClose = {spectrumWindow, videoSettingsDialog, motorControlDialog, displayDialog, videoWindow,
                             analysisWindow, specSettingsDialog};
    // Opened by a mode's start, they leave the countdown and the failures in
    // view, and each other where the screen has room.
    spectrumWindow->openBeside(this);
    spectrumWindow->openBeside(videoWindow);
    videoWindow->openBeside(this);
    videoWindow->openBeside(spectrumWindow);

    connectWindows();
    analysisWindow->processingWidget()->setLibrary(library);

    connectControls();
    applyStoredValues();
    // The video dialog's gain slider drives the main gain hint slider. That slider's handler
    // writes back to this slider and to the spin box, and Qt emits no change for an equal value,
    // which ends the round trip.
    connect(videoSettingsDialog->ui->hSliGain, &QSlider::valueChanged, this, [this](int value) {
        qCDebug(lcUiGeneral) << "gain slider changed";
        ui->hSliderExposureTimeHintCamBG->setValue(value);
    });

    ui->ButtSetMoreSampleProps->setFocus(Qt::OtherFocusReason);
    // Handled as the ModeNone state, so the buttons and group boxes show no mode until the device
    // reports one.
    beginDeviceOperationInState(RamanSpectrometerDevice::ModeNone);
    updateSaveButton();
    reserveWidth(ui->tButtSave, tr("Speichern (%1)").arg(88));
    // The controls scroll: the first height is the whole form's, fitted to the screen when shown.
    resize(minimumSizeHint().width(), sizeHint().height());
    // Called once by hand, so that the ranges, the controls and the status match a device that
    // connected before this window was listening.
    deviceConnectionStateChanged();
    qCInfo(lcSystem) << "start sequence completed";
}

MainWindow::~MainWindow()
{
    delete ui;
    // The close handling schedules the child windows for deletion; a window
    // that was never closed takes them along here. They refer to the device,
    // which goes after this window.
    for (const QPointer<QWidget> &window : qAsConst(windowsDeletedAtClose))
        delete window.data();
}

void MainWindow::connectDevice()
{
    connect(device, &RamanSpectrometerDevice::connectionStateChanged, this, &MainWindow::deviceConnectionStateChanged);
    // There are two handlers on stateReached, and Qt calls them in the order they were connected,
    // so the controls are set for the mode before the status text is refreshed.
    connect(device, &RamanSpectrometerDevice::stateReached, this, &MainWindow::beginDeviceOperationInState);
    connect(device, &RamanSpectrometerDevice::busyStateChanged, this, &MainWindow::updateUIElementsForBusy);
    connect(device, &RamanSpectrometerDevice::stateReached, this, &MainWindow::updateStatusText);
    // The program's first argument is ignored; the text names only the axes that did not finish.
    connect(device->motorController(), &ControllerInterface::programGivenUp, this,
            [this](int, const QVector<int> &axes) { failures->showFailure(unfinishedAxesText(axes)); });
    connect(device, &RamanSpectrometerDevice::modeEndedWithoutCamera, this, &MainWindow::endModeWithoutCamera);
    // As for a lost camera; a final frame that still comes is judged by its exposure's end.
    connect(device, &RamanSpectrometerDevice::modeEndedForSilentCamera, this, [this](Mode mode) {
        endModeSaying(modeEndedText(mode, silentCameraReason()));
        // Only an exposure that was in progress can still deliver a late frame; in every other
        // mode the flag is cleared.
        lateExposureAwaited = mode == RamanSpectrometerDevice::ModeAcquisitionActive;
    });
    // An exposure that ended meanwhile returns to its mode once the axes are
    // referenced: that mode goes on, and the lost link is said by itself.
    connect(device, &RamanSpectrometerDevice::modeEndedWithoutCard, this, [this](Mode mode) {
        if (exposureToEnd)
            sayCardLinkLost();
        else
            failures->showFailure(modeEndedWithoutCardText(mode));
    });
    connect(device, &RamanSpectrometerDevice::cardLostOutsideMode, this, &MainWindow::sayCardLinkLost);
    connect(device, &RamanSpectrometerDevice::referencingFailed, this, &MainWindow::showDeviceConditions);
    connect(device, &RamanSpectrometerDevice::beamReportChanged, this, &MainWindow::showBeamReport);
    // A refusal shows while its reason holds, as in the service dialog.
    connect(device, &RamanSpectrometerDevice::wheelCommandRefused, this,
            [this](RamanSpectrometerDevice::WheelUse use) {
                failures->showRefusal(wheelRefusalText(use),
                                      [this, use] { return device->handCommandRefusal(true) == use; });
            });
}

// Windows and the controls of the form's upper half, in the order of their handlers.
void MainWindow::connectWindows()
{
    connect(ui->actionShowMainwindow, &QAction::triggered, this, &QWidget::activateWindow);
    // Orvex's own windows take its save shortcut; in the video window Ctrl+S
    // keeps the sample picture, in the analysis window the result.
    for (QWidget *window : std::initializer_list<QWidget *>{spectrumWindow, specSettingsDialog, videoSettingsDialog,
                                                           motorControlDialog, laserWavelengthDialog, displayDialog})
        window->addAction(ui->actionErgebnisse_speichern_unter);
    // Closing the video window requests the inactive video mode as a user choice, so a refusal is
    // shown.
    connect(videoWindow, &VideoAcquisitionWindow::dialogClosed, this,
            [this] { setupOperationMode(RamanSpectrometerDevice::ModeVideoColor, true); });
    connect(videoWindow->ui->cBoxHighImageQuality, &QAbstractButton::clicked, this,
            &MainWindow::toggleHighImageQuality);
    connect(videoWindow->ui->buttonSaveSampleImage, &QAbstractButton::clicked, this, [this] {
        // The picture is stored 100 ms after the click, through a single-shot timer. A second
        // click within that time restarts the timer, so only one picture is stored.
        sampleImageTimer.setSingleShot(true);
        sampleImageTimer.start(100);
    });
    connect(&sampleImageTimer, &QTimer::timeout, this, [this] { storeSampleImage(false); });
    // A picture taken by hand clears overviewImagePending. Candidates offered by the video window
    // are stored with true and leave the flag as it is.
    connect(videoWindow->ui->ButtTakeSpecimenOverviewPic, &QAbstractButton::clicked, this, [this] {
        storeOverviewImage(false);
        overviewImagePending = false;
    });
    connect(videoWindow, &VideoAcquisitionWindow::overviewImageCandidateAvailable, this,
            [this] { storeOverviewImage(true); });
    connect(videoWindow, &VideoAcquisitionWindow::imageChanged, this, &MainWindow::offerSaveWhenItStores);
    // Closing the spectrum window clicks the preview Stop button, so the request runs exactly as
    // it does for a real click.
    connect(spectrumWindow, &SpectrumAcquisitionWindow::dialogClosed, ui->ButtStopCamSpPreview,
            &QAbstractButton::click);
    // The running sum starts again on request, and whenever cumulation is switched on or off.
    connect(spectrumWindow->ui->buttonResetCumulation, &QAbstractButton::clicked, this,
            [this] { accumulator.reset(); });
    connect(spectrumWindow->ui->cBoxCumulateResults, &QAbstractButton::toggled, this, [this] { accumulator.reset(); });
    connect(analysisWindow, &SpectrumAnalysisWindow::saveRequested, this, [this] { storeAnalysisResult(false); });
    connect(analysisWindow->processingWidget(), &SpectrumProcessingWidget::resultChanged, this,
            &MainWindow::showAnalysisResultInLabel);
    connect(ui->actionNewSector, &QAction::triggered, this, &MainWindow::newMeasurement);
    connect(ui->actionSelectRamanLibrary, &QAction::triggered, this, &MainWindow::showLibraryManagement);
    // The value is read back from the slider, so what is sent to the camera and stored is already
    // clamped to the slider's range.
    connect(ui->sBoxTargetBrightness, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int value) {
        qCDebug(lcUiGeneral) << "BrightnessBaseChanged()" << value;
        ui->hSliderExposureBrightnessHint->setValue(value);
        const int brightness = ui->hSliderExposureBrightnessHint->value();
        qCDebug(lcUiGeneral) << "setting up auto max brightness:" << brightness;
        postCameraSetting(device->imagingCamera(), "SetAutoMaxBrightness", brightness);
        storeSetting(brightnessBaseKey, brightness);
    });
    connect(ui->actionSelectSaveFolder, &QAction::triggered, this, &MainWindow::chooseSaveFolder);
    connect(ui->ButtSetMoreSampleProps, &QAbstractButton::clicked, this, &MainWindow::showSpecimenMetadataDialog);
    connect(sampleDataDialog, &QDialog::accepted, this, &MainWindow::updateStoredMetadata);
    connect(ui->actionNewSample, &QAction::triggered, this, [this] { newSample(false); });
}

// Calibration, laser options, the two background tasks and the specimen label.
void MainWindow::connectMeasurement()
{
    connect(ui->actionPerformAutoCalibration, &QAction::triggered, this, &MainWindow::performAutoCalibration);
    connect(ui->actionAdjustLaserWavelength, &QAction::triggered, this, [this] {
        laserWavelengthDialog->show();
        laserWavelengthDialog->activateWindow();
    });
    // Any change to the laser options reruns the analysis of the current spectrum.
    connect(laserWavelengthDialog, &LaserWavelengthDialog::optionsChanged, this,
            &MainWindow::resendSpectrumForAnalysis);
    connect(&spectrumWatcher, &QFutureWatcherBase::finished, this, &MainWindow::spectrumComputed);
    // Named, so that a probe from outside knows it whatever its result type.
    identificationWatcher.setObjectName(QStringLiteral("identificationWatcher"));
    connect(&identificationWatcher, &QFutureWatcherBase::finished, this, &MainWindow::showIdentification);
    // Sensor pictures made by the converter are shown in the spectrum window.
    connect(&sensorPictures, &SensorPictureConverter::pictureReady, spectrumWindow,
            &SpectrumAcquisitionWindow::showSensorPicture);
    connect(collectionNumberEdit(sampleDataDialog), &QLineEdit::textChanged, this,
            &MainWindow::updateSpecimenLabelFromDialog);
}

void MainWindow::connectControls()
{
    const auto spinBoxChanged = QOverload<int>::of(&QSpinBox::valueChanged);
    const auto comboChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    ASI1600MMC *spectral = device->spectralCamera();
    ASI185Cam *imaging = device->imagingCamera();

    connect(ui->ButtSearchSpek, &QAbstractButton::clicked, this, [this] {
        analysisWindow->show();
        analysisWindow->activateWindow();
    });
    connect(ui->ButtBrowseData, &QAbstractButton::clicked, this, [this] {
        displayDialog->show();
        displayDialog->activateWindow();
    });
    // Each change of the target temperature is posted to the spectral camera.
    connect(specSettingsDialog->ui->sBoxSollTemp, spinBoxChanged, this, [spectral](int value) {
        qCDebug(lcUiGeneral) << "setting new target temperature" << value;
        postCameraSetting(spectral, "SetTargetTemperature", value);
    });
    connect(imaging, &CameraInterface::temperatureChanged, this, &MainWindow::showImagingCameraTemperature);
    connect(spectral, &CameraInterface::temperatureChanged, this, &MainWindow::showSpectralCameraTemperature);
    // Each of these buttons requests its mode as a user choice, so a refusal is shown to the user
    // rather than only logged.
    const auto requestOnClick = [this](QAbstractButton *button, Mode mode) {
        connect(button, &QAbstractButton::clicked, this, [this, mode] { setupOperationMode(mode, true); });
    };
    requestOnClick(ui->ButtStartSingleShot, RamanSpectrometerDevice::ModeAcquisitionActive);
    requestOnClick(ui->ButtStopCamSp, RamanSpectrometerDevice::ModeAcquisition);
    requestOnClick(ui->ButtStartVideo, RamanSpectrometerDevice::ModePreviewActive);
    requestOnClick(ui->ButtStopCamSpPreview, RamanSpectrometerDevice::ModePreview);
    requestOnClick(ui->ButtStartVideoColor, RamanSpectrometerDevice::ModeVideoColorActive);
    requestOnClick(ui->ButtStopCamBg, RamanSpectrometerDevice::ModeVideoColor);
    connect(ui->tButtSave, &QAbstractButton::clicked, this, &MainWindow::saveRamanData);
    // The exposure time counts seconds; the preview's milliseconds stay.
    connect(ui->sBoxExposureTime, spinBoxChanged, this, [this](int seconds) {
        if (specSettingsDialog->ui->cBoxTimeInSeconds->isChecked())
            specSettingsDialog->applyExposureTime(seconds);
    });
    connect(ui->sBoxExposureTime, spinBoxChanged, this, [this](int value) {
        setSilently(ui->hSliExposureTime, [value](QSlider *slider) { slider->setValue(value); });
    });
    connect(ui->ButtStopCamBg, &QAbstractButton::clicked, this, &MainWindow::stopImagingCamera);
    // The three mode buttons share modeButtonToggled, which finds the clicked button through
    // sender().
    for (QToolButton *button : {ui->tButtVideo, ui->tButtSpecPeview, ui->tButtSpecExposure})
        connect(button, &QAbstractButton::toggled, this, &MainWindow::modeButtonToggled);
    // The mode actions click their buttons; a busy device disables those,
    // and the shortcut then says why nothing happens.
    const auto clickOrSayWhy = [this](QAction *action, QToolButton *button, Mode mode) {
        connect(action, &QAction::triggered, this, [this, button, mode] {
            if (button->isEnabled()) {
                button->click();
                return;
            }
            const QString reason = modeRefusalReason(*device);
            if (!reason.isEmpty())
                showModeRefusal(mode, reason);
        });
    };
    clickOrSayWhy(ui->actionVideo, ui->tButtVideo, RamanSpectrometerDevice::ModeVideoColor);
    clickOrSayWhy(ui->actionVorschau, ui->tButtSpecPeview, RamanSpectrometerDevice::ModePreview);
    clickOrSayWhy(ui->actionAufnahme, ui->tButtSpecExposure, RamanSpectrometerDevice::ModeAcquisition);
    connect(videoWindow, &VideoAcquisitionWindow::laserStateChangeRequested, this,
            [this](int target) { selectFilterForLaser(target); });
    connect(ui->actionSpektralKamera, &QAction::triggered, this, &MainWindow::showSpectralCameraSettings);
    connect(ui->actionBildgebungskamera, &QAction::triggered, this, &MainWindow::showImagingCameraSettings);
    connect(ui->actionMotor_Control, &QAction::triggered, this, &MainWindow::showMotorControlDialog);
    connect(ui->actionStop, &QAction::triggered, this, &MainWindow::stopAllCameras);
    // The density slider and box mirror each other. Slider to box goes through setCurrentIndex,
    // and box to slider is set silently, so one change does not loop.
    connect(ui->hSliMinimumNDFilter, &QAbstractSlider::valueChanged, ui->cBoxSensitivity,
            &QComboBox::setCurrentIndex);
    connect(ui->cBoxSensitivity, comboChanged, this, [this](int index) {
        setSilently(ui->hSliMinimumNDFilter, [index](QSlider *slider) { slider->setValue(index); });
    });
    connect(ui->hSliderPreviewSensivity, &QAbstractSlider::valueChanged, this,
            [this](int value) { ui->EditPreviewSensivity->setCurrentIndex(value); });
    // The slider is set with its signals blocked; the preset is applied and the index stored
    // within the same call.
    connect(ui->EditPreviewSensivity, comboChanged, this, [this](int index) {
        qCDebug(lcUiGeneral) << "set preview sensitivity";
        QSlider *slider = ui->hSliderPreviewSensivity;
        setSilently(slider, [this, index](QSlider *slider) {
            slider->setValue(index);
            setupPreviewSettings(index);
            storeSetting(sensitivityKey, slider->value());
        });
    });
    // The value passes through the hint slider, so it is clamped to the slider's range before it
    // reaches the video dialog and the settings. For example, a typed 500 against a slider maximum
    // of 300 stores 300.
    connect(ui->sBoxGain, spinBoxChanged, this, [this](int value) {
        ui->hSliderExposureTimeHintCamBG->setValue(value);
        const int gain = ui->hSliderExposureTimeHintCamBG->value();
        videoSettingsDialog->ui->hSliGain->setValue(gain);
        storeSetting(gainKey, gain);
    });
    // The slider and the spin box echo each other; an equal value emits no change, which ends the
    // echo.
    connect(ui->hSliderExposureTimeHintCamBG, &QAbstractSlider::valueChanged, this, [this](int value) {
        videoSettingsDialog->ui->hSliGain->setValue(value);
        ui->sBoxGain->setValue(value);
        storeSetting(gainKey, value);
    });
    connect(ui->hSliderExposureBrightnessHint, &QAbstractSlider::valueChanged, this, [this](int value) {
        ui->sBoxTargetBrightness->setValue(value);
        setupAutoBrightness();
        qCDebug(lcUiOptions) << "save Brightness hint:" << value;
        storeSetting(brightnessHintKey, value);
    });
    connect(spectral, &ASI1600MMC::aciqusitionFinished, this, &MainWindow::showSpectralFrame);
    connect(spectral, &CameraInterface::exposureFailed, this, &MainWindow::endFailedExposure);
    // A stopped exposure is reported only while the device is in the active acquisition mode.
    connect(spectral, &CameraInterface::exposureStopped, this, [this] {
        if (device->currentMode() == RamanSpectrometerDevice::ModeAcquisitionActive)
            failures->showFailure(exposureFailureText(ExposureFailure::Aborted));
    });
    // Frames of an earlier run or specimen may still be queued: they show nothing.
    connect(imaging, &ASI185Cam::aciqusitionFinishedColor, this,
            [this](QSize size, QVector<uint8_t> data, bool, quint64 run, int objective) {
                // videoRuns gives each start a run number, and frames carrying an older number are
                // dropped here.
                if (videoRuns.isLive(run))
                    videoWindow->setImage(colorFrameToImage(size, data), objective);
            });
    connect(ui->actionCalibrationLamp, &QAction::toggled, this, &MainWindow::setCalibrationMode);
}

void MainWindow::applyStoredValues()
{
    QSettings settings;
    // Each set runs its handler only when the stored value differs from the form's current one,
    // because Qt emits no change otherwise; that is why the cooling group box is also set directly
    // below.
    ui->CheckBoxCool->setChecked(settings.value(coolingKey, false).toBool());
    ui->sBoxGain->setValue(settings.value(gainKey, 0).toInt());
    ui->hSliderPreviewSensivity->setValue(settings.value(sensitivityKey, 0).toInt());
    specSettingsDialog->ui->coolingGroupBox->setChecked(ui->CheckBoxCool->isChecked());
    specSettingsDialog->applyExposureTime(ui->hSliExposureTime->value());
    videoSettingsDialog->ui->hSliExpTime->setValue(imagingExposureAtStart);
}

void MainWindow::saveSettingsAndQuit()
{
    // The seconds choice is written only here, when the application quits.
    storeSetting(secondsKey, exposureInSeconds);
    QCoreApplication::quit();
}

void MainWindow::updateSpecimenLabelFromDialog()
{
    ui->SampleNameLabel->setText(collectionNumberEdit(sampleDataDialog)->text());
}

void MainWindow::warnOnEmptyLibrary()
{
    // Runs on every dataChanged signal of the library, so the box appears each time the library
    // ends up empty.
    if (library->count() == 0)
        QMessageBox::information(this, tr("Keine Raman-Bibliothek"),
                                 tr("Es wurde keine Raman-Bibliothek geladen. Verwenden Sie Datei -> "
                                    "Raman-Bibliothek auswählen."),
                                 QMessageBox::Ok);
}

// A final frame counts only when nothing changed the optics or a lamp
// between the exposure's start and its end; otherwise the exposure failed
// and nothing is stored.
void MainWindow::showSpectralFrame(const QSize &size, const QVector<uint16_t> &pixels, bool videoFrame)
{
    qCInfo(lcHwGeneral) << "Spectrum exposure completed";
    // Video frames are never judged. A final frame is checked against the exposure number recorded
    // by startExposure.
    if (!videoFrame && device->exposureDisturbed(requestedExposure.number)) {
        failures->showFailure(exposureFailureText(ExposureFailure::Disturbed));
        endExposure();
        return;
    }
    processExposureData(size, pixels, videoFrame);
    // Both kinds of frame become a sensor picture; only a final frame marks the countdown as
    // delivered and ends the exposure.
    sensorPictures.convert(size, pixels, spectrumWindow->sensorPictureSize());
    if (!videoFrame) {
        countdown->showDelivered();
        endExposure();
    }
}

void MainWindow::toggleHighImageQuality()
{
    if (videoWindow->ui->cBoxHighImageQuality->isChecked()) {
        // The gain in use before high quality was switched on is kept and restored when the box is
        // unchecked.
        savedImagingGain = device->imagingCamera()->gain();
        setImagingGain(highQualityGain);
    } else {
        setImagingGain(savedImagingGain);
    }
}

void MainWindow::showLibraryManagement()
{
    auto *dialog = new LibraryManagementDialog(library, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::chooseSaveFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Ausgabeordner auswählen"),
                                                             PathManager::instance()->savePath(),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        PathManager::instance()->setSavePath(folder);
}

// A refused request leaves the box as it was; one that is not taken, as
// what is in the beam.
void MainWindow::selectFilterForLaser(int target)
{
    qCDebug(lcHwGeneral) << "target filter" << target << selectedDensity();
    // A refused command says why itself; the box goes back.
    if (device->handCommandRefusal(false) != RamanSpectrometerDevice::WheelUse::Free) {
        QCheckBox *laser = videoWindow->ui->cBoxEnableLaser;
        setSilently(laser, [](QCheckBox *box) { box->setChecked(!box->isChecked()); });
    }
    device->selectFilterByHand(target, selectedDensity());
    // Sets the box from what is actually in the beam.
    videoWindow->showLaserState();
}

double MainWindow::selectedDensity() const
{
    return ui->cBoxSensitivity->currentData().toDouble();
}

// Operation modes

void MainWindow::setupOperationMode(Mode mode, bool byUser)
{
    qCInfo(lcHwState) << "requested to set up operation mode:" << mode;
    // Modes at or above LastSelectableMode are ignored without any message.
    if (mode >= RamanSpectrometerDevice::LastSelectableMode)
        return;
    if (!device->isConnected()) {
        qCInfo(lcHwState) << "device not ready";
        QMessageBox::information(this, tr("Spektrometer nicht bereit"),
                                 tr("Das Spektrometer ist nicht bereit:<br><br> %1")
                                     .arg(device->connectionProblems().join(QStringLiteral("<br>"))),
                                 QMessageBox::Ok);
        return;
    }
    // Returning to acquisition while an exposure is active, or still has to end, skips the refusal
    // check. For example, ModeAcquisition requested from ModeAcquisitionActive gives endsExposure
    // true and an empty refusal.
    const bool endsExposure = mode == RamanSpectrometerDevice::ModeAcquisition
                              && (device->currentMode() == RamanSpectrometerDevice::ModeAcquisitionActive
                                  || exposureToEnd);
    const QString refusal = endsExposure ? QString() : modeRefusalReason(*device);
    if (!refusal.isEmpty()) {
        qCWarning(lcHwState).noquote() << "mode change requested, but the device cannot take it:" << refusal;
        if (byUser)
            showModeRefusal(mode, refusal);
        return;
    }
    // An exposure counts only when the optics stand still throughout.
    if (mode == RamanSpectrometerDevice::ModeAcquisitionActive && device->isArrangementMoving()) {
        failures->showFailure(exposureFailureText(ExposureFailure::RefusedWhileMoving));
        return;
    }
    // A new choice replaces a failure shown; the end of a failed exposure, a
    // request of the mode the device is in, and the window's own requests
    // (a reached mode's activation, a reconnection) keep it.
    if (byUser && !endsExposure && mode != device->currentMode())
        failures->clearFailure();
    emit switchingToMode(mode);
    clearPostponedText();
    PendingMotion *switching = device->requestMode(mode, selectedDensity());
    // Success needs nothing more. A failure of a return from an exposure, with the device still in
    // the exposure, ends the mode; any other failure goes to reportFailedSwitch, which ignores it
    // unless the device is in ModeInvalid.
    connect(switching, &PendingMotion::completed, this, [this, mode, endsExposure](bool success) {
        if (success)
            return;
        if (endsExposure && device->currentMode() == RamanSpectrometerDevice::ModeAcquisitionActive)
            endModeAfterFailedReturn();
        else
            reportFailedSwitch(mode);
    });
    // When the device queues the switch behind motions already under way, the status bar says so
    // until clearPostponedText removes the text.
    if (byUser && device->isSwitchWaiting()) {
        postponedText = modePostponedText(mode);
        statusBar()->showMessage(postponedText);
    }

    // The video window opens once video runs.
    if (mode == RamanSpectrometerDevice::ModeAcquisitionActive || mode == RamanSpectrometerDevice::ModePreviewActive) {
        spectrumWindow->show();
        spectrumWindow->activateWindow();
    }

    // The dialog counts the mode's unit before the mode's exposure is sent.
    switch (mode) {
    case RamanSpectrometerDevice::ModePreview:
        specSettingsDialog->ui->cBoxTimeInSeconds->setChecked(false);
        setupPreviewSettings(ui->hSliderPreviewSensivity->value());
        break;
    case RamanSpectrometerDevice::ModeAcquisition:
        specSettingsDialog->ui->cBoxTimeInSeconds->setChecked(true);
        setSpectralGain(specSettingsDialog->longExposureGain());
        // Seconds become microseconds: 5 s gives 5000000.
        setSpectralExposureTime(ui->sBoxExposureTime->value() * 1000000);
        specSettingsDialog->ui->hSliGain->setValue(specSettingsDialog->ui->sBoxDefaultGain->value());
        accumulator.reset();
        break;
    case RamanSpectrometerDevice::ModeVideoColor:
        videoSettingsDialog->ui->cBoxAutoExpTime->setChecked(true);
        setImagingExposureTime(-1);
        videoSettingsDialog->ui->hSliGain->setValue(ui->hSliderExposureTimeHintCamBG->value());
        break;
    case RamanSpectrometerDevice::ModeAcquisitionActive:
        setSpectralGain(specSettingsDialog->longExposureGain());
        setSpectralExposureTime(ui->sBoxExposureTime->value() * 1000000);
        // The parameters are recorded and the switch watched now, before
        // beginDeviceOperationInState starts the exposure.
        storeAcquisitionParameters();
        awaitExposureSwitch(switching);
        break;
    default:
        break;
    }
}

void MainWindow::setupPreviewSettings(int sensitivity)
{
    if (!device->spectralCamera()->isConnected()) {
        qCWarning(lcHwGeneral) << "trying to set up preview settings, but camera is not open";
        return;
    }
    const PreviewPreset preset = previewPreset(sensitivity);
    applyPreviewPreset(preset.exposure, preset.gain);
}

void MainWindow::applyPreviewPreset(int exposure, int gain)
{
    setSpectralExposureTime(exposure);
    setSpectralGain(gain);
}

void MainWindow::beginDeviceOperationInState(Mode mode)
{
    qCInfo(lcHwState) << "begin operation in mode:" << mode;
    qCDebug(lcHwState) << "should be activated immediately:" << activateImmediately;
    // The postponed text is reviewed first, then the controls are set for the mode, then the
    // countdown is reviewed.
    reviewPostponedText();
    updateUIElementsForState(mode);
    // A mode left without the frame ends the exposure counted.
    countdown->review();
    switch (mode) {
    case RamanSpectrometerDevice::ModePreview:
        // The unit of the preview resent the dialog's exposure; the preset holds.
        setupPreviewSettings(ui->hSliderPreviewSensivity->value());
        // Set by modeButtonToggled for preview and video. The flag is cleared before activating,
        // so a refused activation does not repeat when this mode is reached again.
        if (activateImmediately) {
            activateImmediately = false;
            activateReachedMode(RamanSpectrometerDevice::ModePreviewActive);
        }
        break;
    case RamanSpectrometerDevice::ModeVideoColor:
        if (activateImmediately) {
            activateImmediately = false;
            activateReachedMode(RamanSpectrometerDevice::ModeVideoColorActive);
        }
        break;
    case RamanSpectrometerDevice::ModeVideoColorActive:
        videoWindow->show();
        videoWindow->activateWindow();
        startVideo();
        break;
    case RamanSpectrometerDevice::ModeAcquisitionActive:
        // A move started during the switch: the exposure would not count.
        if (device->isArrangementMoving()) {
            failures->showFailure(exposureFailureText(ExposureFailure::RefusedWhileMoving));
            endExposure();
            break;
        }
        // startExposure records the device's exposure number before the countdown begins.
        startExposure();
        startExposureCountdown();
        break;
    case RamanSpectrometerDevice::ModePreviewActive:
        startPreview();
        break;
    case RamanSpectrometerDevice::ModeInvalid:
        // A failed switch or a new connection of the card: no mode will follow.
        activateImmediately = false;
        break;
    default:
        break;
    }
}

// The refusal goes once the device could take a request again, or is kept
// from it by another reason.
void MainWindow::showModeRefusal(Mode mode, const QString &reason)
{
    failures->showRefusal(modeRefusedText(mode, reason),
                          [this, reason] { return modeRefusalReason(*device) == reason; });
}

// The window's own start of a reached mode's acquisition. Refused, the
// mode ends as Stop ends it (no preview runs, and the beam is blocked or
// said to be possibly open), and the window says why.
void MainWindow::activateReachedMode(Mode active)
{
    const QString refusal = modeRefusalReason(*device);
    if (refusal.isEmpty()) {
        setupOperationMode(active);
        return;
    }
    qCWarning(lcHwState).noquote() << "the reached mode cannot start its acquisition, ending it:" << refusal;
    // Read before stopSpectralCamera changes the mode, so that the text names the mode that ended.
    // Stop clears the shown failure, so the reason is shown after it.
    const Mode reached = device->currentMode();
    stopSpectralCamera();
    failures->showFailure(modeEndedText(reached, activationRefusedReason(refusal)));
}

// The return after an exposure failed, the device still in the exposure:
// the mode ends as Stop ends it, and the window says why.
void MainWindow::endModeAfterFailedReturn()
{
    // The refusal is read only for the log and the text; the stop clears the shown failure first,
    // and the reason follows.
    const QString refusal = modeRefusalReason(*device);
    qCWarning(lcHwState).noquote() << "the return after the exposure failed, ending the mode:" << refusal;
    stopSpectralCamera();
    failures->showFailure(modeEndedText(RamanSpectrometerDevice::ModeAcquisitionActive, returnFailedReason(refusal)));
}

// The text of a postponed request holds while a switch waits; Stop, a new
// request, or the switch's start take it back.
void MainWindow::reviewPostponedText()
{
    if (!device->isSwitchWaiting())
        clearPostponedText();
}

void MainWindow::clearPostponedText()
{
    if (postponedText.isEmpty())
        return;
    // The status bar is cleared only if it still shows this text, so a later message stays.
    if (statusBar()->currentMessage() == postponedText)
        statusBar()->clearMessage();
    postponedText.clear();
}

// A switch that failed keeps the device as it is; the window says what
// failed and offers no mode as chosen. A superseded switch is not reported.
void MainWindow::reportFailedSwitch(Mode requested)
{
    if (device->currentMode() != RamanSpectrometerDevice::ModeInvalid)
        return;
    const SwitchFailure failure = currentSwitchFailure();
    failures->showFailure(failedSwitchText(requested, failure));
    // Kept so that reviewFailedSwitch can shorten the text as its causes end.
    failedSwitch = ShownSwitchFailure{requested, failure};
}

SwitchFailure MainWindow::currentSwitchFailure() const
{
    SwitchFailure failure;
    failure.cardAway = !device->motorController()->isConnected();
    failure.splitterUnknown = !device->beamSplitterMotor()->isPositionKnown();
    // A negative filter index counts as unknown.
    failure.filterUnknown = device->filterWheel()->currentFilter() < 0;
    return failure;
}

// A cause of a failed switch that has ended since (the card back, a
// reference run done) goes from its text; with none left, the text goes.
void MainWindow::reviewFailedSwitch()
{
    if (!failedSwitch)
        return;
    const QString shown = failedSwitchText(failedSwitch->requested, failedSwitch->failure);
    // When another failure has replaced this text, the record is dropped and nothing is rewritten.
    if (failures->shownFailure() != shown) {
        failedSwitch.reset();
        return;
    }
    // Example: a failure of card away and filter unknown, after which the card returns, leaves
    // only filter unknown. That differs from the record and still has a cause, so the text is
    // rewritten with the filter alone; once the filter is known too, switchFailedText replaces it.
    const SwitchFailure left = failedSwitch->failure.stillHolding(currentSwitchFailure());
    if (left == failedSwitch->failure)
        return;
    // The failure itself stays until the next choice.
    if (!left.hasCause()) {
        failures->showFailure(switchFailedText(failedSwitch->requested));
        failedSwitch.reset();
        return;
    }
    failedSwitch->failure = left;
    failures->showFailure(failedSwitchText(failedSwitch->requested, left));
}

// The device ended a mode whose camera was lost, as Stop ends one; the
// window follows as after its own Stop and says why.
void MainWindow::endModeWithoutCamera(Mode mode, bool spectralLost, bool imagingLost)
{
    endModeSaying(modeEndedWithoutCameraText(mode, spectralLost, imagingLost));
}

// The card's link was lost and is back, and no mode ended with it: said
// after what an exposure that ended meanwhile said of itself.
void MainWindow::sayCardLinkLost()
{
    // While an exposure still has to end, its own failure text, if any, comes first, followed by
    // the link text and separated by a space.
    const QString exposureSaid = exposureToEnd ? failures->shownFailure() : QString();
    failures->showFailure(exposureSaid.isEmpty() ? cardLinkLostText()
                                                 : exposureSaid + QLatin1Char(' ') + cardLinkLostText());
}

// The device ended the mode by itself: nothing of it goes on, and text says why.
void MainWindow::endModeSaying(const QString &text)
{
    forgetAcquisitions();
    clearPostponedText();
    failures->showFailure(text);
}

// What holds of the device and is not right: the beam, a locked device.
void MainWindow::showDeviceConditions()
{
    QStringList conditions;
    const QString beam = beamReportText(device->beamReport());
    if (!beam.isEmpty())
        conditions << beam;
    // Kept so that updateUIElementsForBusy can see the lock end.
    lockShown = device->isLockedAfterReferencing();
    if (lockShown)
        conditions << referencingLockText();
    failures->setConditions(conditions);
}

// What the device says of the beam, and the news once a beam said to be
// open or unknown is blocked; that news goes when the beam is no longer so.
void MainWindow::showBeamReport()
{
    const BeamReport now = device->beamReport();
    showDeviceConditions();
    countdown->review();
    reviewFailedSwitch();
    reviewPostponedText();
    // Compared with the last report that was said; saidBeam is updated right after, so each change
    // is judged once. A beam still blocked without new news keeps the earlier news.
    const QString news = beamBlockedNews(saidBeam, now);
    saidBeam = now;
    if (!news.isEmpty())
        failures->showNews(news);
    else if (now.state != BeamReport::State::Blocked)
        failures->withdrawNews();
}

void MainWindow::modeButtonToggled(bool)
{
    auto *source = qobject_cast<QToolButton *>(sender());
    // The buttons are made exclusive by hand and silently, so this handler does not run again for
    // the others.
    for (QToolButton *button : {ui->tButtVideo, ui->tButtSpecPeview, ui->tButtSpecExposure})
        setSilently(button, [source](QToolButton *button) { button->setChecked(button == source); });
    const Mode mode = currentSelectedMode();
    qCInfo(lcHwState) << "changing operation mode:" << mode;
    // Preview and video go on to their active mode as soon as the device reaches them.
    if (mode == RamanSpectrometerDevice::ModePreview || mode == RamanSpectrometerDevice::ModeVideoColor)
        activateImmediately = true;
    setupOperationMode(mode, true);
    // A request refused at once changed nothing.
    if (device->currentMode() != RamanSpectrometerDevice::ModeInTransition)
        showModeOnButtons(device->currentMode());
}

// The buttons show the device's mode; during a switch, the one chosen.
void MainWindow::showModeOnButtons(Mode mode)
{
    if (mode == RamanSpectrometerDevice::ModeInTransition)
        return;
    // None, invalid and any other mode leave every button unchecked.
    QToolButton *checked = nullptr;
    if (mode == RamanSpectrometerDevice::ModePreview || mode == RamanSpectrometerDevice::ModePreviewActive)
        checked = ui->tButtSpecPeview;
    else if (mode == RamanSpectrometerDevice::ModeAcquisition
             || mode == RamanSpectrometerDevice::ModeAcquisitionActive)
        checked = ui->tButtSpecExposure;
    else if (mode == RamanSpectrometerDevice::ModeVideoColor || mode == RamanSpectrometerDevice::ModeVideoColorActive)
        checked = ui->tButtVideo;
    for (QToolButton *button : {ui->tButtVideo, ui->tButtSpecPeview, ui->tButtSpecExposure})
        setSilently(button, [checked](QToolButton *button) { button->setChecked(button == checked); });
}

MainWindow::Mode MainWindow::currentSelectedMode() const
{
    if (ui->tButtSpecPeview->isChecked())
        return RamanSpectrometerDevice::ModePreview;
    if (ui->tButtSpecExposure->isChecked())
        return RamanSpectrometerDevice::ModeAcquisition;
    if (ui->tButtVideo->isChecked())
        return RamanSpectrometerDevice::ModeVideoColor;
    return RamanSpectrometerDevice::ModeNone;
}

void MainWindow::startPreview()
{
    // Counts each preview started.
    ++previewsStarted;
    device->startPreview();
}

void MainWindow::startExposure()
{
    lateExposureAwaited = false;
    requestedExposure.number = device->startExposure();
}

// A picture from before the start is no longer the live one.
void MainWindow::startVideo()
{
    videoWindow->clearImage();
    ASI185Cam *camera = device->imagingCamera();
    // A new run number is taken before the queued start, so frames carrying earlier numbers are
    // dropped by the color-frame handler.
    const quint64 run = videoRuns.start();
    // Queued, so that the call runs in the camera object's thread.
    QMetaObject::invokeMethod(camera, [camera, run] { camera->acquireVideoColor(run); }, Qt::QueuedConnection);
}

// What the device says of the beam tells how the stop ended.
void MainWindow::stopSpectralCamera()
{
    qCInfo(lcHwGeneral) << "interrupting spectral camera";
    // Stop is a new choice: the failure of the last event goes.
    failures->clearFailure();
    clearPostponedText();
    device->spectralCamera()->abortAcquisition();
    // Read before forgetAcquisitions clears exposureToEnd and rests the countdown, so the Stopped
    // text shows only for an exposure that was awaited.
    const bool exposureStopped = exposureAwaited();
    forgetAcquisitions();
    device->stop(selectedDensity());
    if (exposureStopped)
        failures->showFailure(exposureFailureText(ExposureFailure::Stopped));
}

// No acquisition follows a stop, whatever switch was under way.
void MainWindow::forgetAcquisitions()
{
    activateImmediately = false;
    countdown->rest();
    // The density controls are enabled again, whatever disabled them.
    ui->cBoxSensitivity->setEnabled(true);
    ui->hSliMinimumNDFilter->setEnabled(true);
    exposureToEnd = false;
}

void MainWindow::stopImagingCamera()
{
    qCInfo(lcHwGeneral) << "interrupting imaging camera";
    device->imagingCamera()->abortAcquisition();
}

void MainWindow::stopAllCameras()
{
    stopSpectralCamera();
    stopImagingCamera();
}

// Controls by device state

void MainWindow::deviceConnectionStateChanged()
{
    const bool connected = device->isConnected();
    qCInfo(lcHwState) << "connection state changed, now connected:" << connected;
    updateUIElementsForConnected(connected);
    if (connected) {
        // The imaging gain goes no further than the camera's; a value beyond is clamped and passed on.
        if (device->imagingCamera()->isConnected()) {
            const ControlRange gainRange = device->imagingCamera()->controlRange(ASI_GAIN);
            ui->sBoxGain->setRange(gainRange.min, gainRange.max);
            setRangeFrom(ui->hSliderExposureTimeHintCamBG, gainRange);
        }
        QSlider *hint = ui->hSliderExposureBrightnessHint;
        // The hint slider is filled silently. The stored brightness goes through the spin box,
        // whose handler sets the blocked slider, then sends and stores the value once.
        setSilently(hint, [this](QSlider *slider) {
            setRangeFrom(slider, device->imagingCamera()->controlRange(autoMaxBrightnessControl));
            const int stored = QSettings().value(brightnessHintKey, 0).toInt();
            qCDebug(lcUiOptions) << "bightness hint loaded from settings" << stored;
            ui->sBoxTargetBrightness->setValue(stored);
            if (device->spectralCamera()->isConnected()) {
                // The same exposure and gain that previewPreset gives for indices 2 and 3.
                applyPreviewPreset(400000, 595);
            } else {
                qCWarning(lcHwGeneral) << "trying to set up preview settings, but camera is not open";
            }
            returnToExposureMode();
            setupOperationMode(RamanSpectrometerDevice::ModeNone);
        });
    } else {
        // On disconnection, the acquisition windows are hidden.
        videoWindow->hide();
        spectrumWindow->hide();
    }
    // Rich text, so that the coloured dot in updateStatusText is rendered.
    statusLabel->setTextFormat(Qt::RichText);
    updateStatusText();
}

void MainWindow::enableModeControls(bool busy)
{
    // The parameter is the busy state: while the device is busy, the density and mode controls are
    // disabled.
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->cBoxSensitivity, ui->hSliMinimumNDFilter,
                                                           ui->tButtVideo, ui->tButtSpecPeview,
                                                           ui->tButtSpecExposure})
        widget->setEnabled(!busy);
    updateStatusText();
}

void MainWindow::updateUIElementsForBusy(bool busy)
{
    qCDebug(lcUiGeneral) << "updating UI elements for busy:" << busy;
    enableModeControls(busy);
    updateStatusText();
    reviewFailedSwitch();
    // A lock made good: what failed in the referencing holds no more.
    const bool wasLocked = lockShown;
    showDeviceConditions();
    // Example: a lock was shown, and the device is now idle without a lock; the old failure is
    // cleared and the made-good news is shown.
    if (wasLocked && !lockShown && !busy) {
        failures->clearFailure();
        failures->showNews(referencingMadeGoodText());
    }
    if (!busy)
        returnToExposureMode();
}

void MainWindow::updateUIElementsForConnected(bool connected)
{
    qCDebug(lcUiGeneral) << "updating UI elements for connected:" << connected;
    // A disconnected device counts as busy, so its mode controls are disabled.
    const bool busy = connected ? device->isBusy() : true;
    qCDebug(lcUiGeneral) << "updating UI elements for busy:" << busy;
    enableModeControls(busy);
}

void MainWindow::updateUIElementsForState(Mode mode)
{
    qCDebug(lcUiGeneral) << "set ui elements for mode:" << mode;
    showModeOnButtons(mode);
    QCheckBox *seconds = specSettingsDialog->ui->cBoxTimeInSeconds;
    QGroupBox *box = nullptr;
    switch (mode) {
    case RamanSpectrometerDevice::ModeNone:
    case RamanSpectrometerDevice::ModeInTransition:
    case RamanSpectrometerDevice::ModeInvalid: // optics unknown: no mode is ready
        break;
    case RamanSpectrometerDevice::ModePreview:
        box = ui->grBoxPreviewMod;
        ui->spVideoPreviewActiveStack->setCurrentIndex(0);
        // The preview counts milliseconds and acquisition counts seconds, so the dialog's unit
        // follows the mode reached.
        seconds->setChecked(false);
        break;
    case RamanSpectrometerDevice::ModePreviewActive:
        box = ui->grBoxPreviewMod;
        ui->spVideoPreviewActiveStack->setCurrentIndex(1);
        break;
    case RamanSpectrometerDevice::ModeAcquisition:
        box = ui->grBoxAcquisition;
        ui->spVideoActiveStack->setCurrentIndex(0);
        seconds->setChecked(true);
        break;
    case RamanSpectrometerDevice::ModeAcquisitionActive:
        box = ui->grBoxAcquisition;
        ui->spVideoActiveStack->setCurrentIndex(1);
        break;
    case RamanSpectrometerDevice::ModeVideoColor:
        box = ui->grBoxVideo;
        ui->bgVideoActiveStack->setCurrentIndex(0);
        break;
    case RamanSpectrometerDevice::ModeVideoColorActive:
        box = ui->grBoxVideo;
        ui->bgVideoActiveStack->setCurrentIndex(1);
        break;
    default:
        // Any other mode returns before highlighting, so the group boxes keep their state.
        return;
    }
    // A null box, for none, transition or invalid, disables every non-always-editable child of all
    // three groups.
    highlightGroupBox(box);
    // On a low screen the panel scrolls the controls of the mode reached into view.
    if (box)
        ui->controlsScrollArea->ensureWidgetVisible(box, 0, 0);
}

void MainWindow::highlightGroupBox(QGroupBox *box)
{
    for (QGroupBox *group : {ui->grBoxPreviewMod, ui->grBoxVideo, ui->grBoxAcquisition}) {
        for (QWidget *widget : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            widget->setEnabled(widget->property("AlwaysEditable").toBool() || group == box);
    }
}

void MainWindow::updateStatusText()
{
    QString colour = QStringLiteral("red");
    QString text = tr("Kein Gerät.");
    if (device->isConnected()) {
        const bool busy = device->isBusy();
        colour = busy ? QStringLiteral("yellow") : QStringLiteral("green");
        text = busy ? tr("Arbeitet ...") : tr("Verbunden.");
        // Referencing replaces the text but not the colour, which stays yellow or green.
        if (device->isReferencing())
            text = tr("Die Motoren werden referenziert ...");
    }
    statusLabel->setText(QStringLiteral("<span style=\"color: %1\">⬤</span> ").arg(colour) + text);
}

// Attenuation filters

void MainWindow::populateNDFilterBox()
{
    const HardwareDescription &description = device->hardwareDescription();
    QVector<QPair<int, double>> filters;
    // Example: densities 2.0, 0.5 and 100 give 100 dropped and the rest sorted to "ND 0.5" and "ND
    // 2.0", with slider maximum 1. Each item holds its density as data, which selectedDensity
    // reads; the filter index is not kept.
    for (int index = 0; index < description.filterCount(); ++index) {
        const double density = description.densityForFilter(index);
        if (density <= highestOfferedDensity)
            filters.append({index, density});
    }
    std::sort(filters.begin(), filters.end(),
              [](const QPair<int, double> &a, const QPair<int, double> &b) { return a.second < b.second; });
    ui->cBoxSensitivity->clear();
    for (const auto &filter : filters)
        ui->cBoxSensitivity->addItem(QStringLiteral("ND %1").arg(filter.second, 0, 'f', 1), filter.second);
    ui->hSliMinimumNDFilter->setMaximum(ui->cBoxSensitivity->count() - 1);
}

void MainWindow::moveToNDFilter(double value)
{
    const double density = selectedDensity();
    // The wheel never goes below the chosen density: with a choice of 1.0 and a value of 0.5, it
    // moves to 1.0.
    device->selectFilterByHand(std::max(density, value), density);
}

void MainWindow::moveToSelectedNDFilter()
{
    const double density = selectedDensity();
    device->selectFilterByHand(density, density);
}

// Camera parameters

// The spectral camera's settings dialog shows what is sent.
void MainWindow::setSpectralExposureTime(int microseconds)
{
    postCameraSetting(device->spectralCamera(), "SetExpTime", microseconds);
    specSettingsDialog->showCameraExposure(microseconds);
}

// The camera gets the gain within its range.
void MainWindow::setSpectralGain(int gain)
{
    ASI1600MMC *camera = device->spectralCamera();
    // For example, a gain of 700 against a range of 0–600 sends and shows 600.
    const int accepted = clampToRange(gain, camera->controlRange(ASI_GAIN));
    postCameraSetting(camera, "SetGain", accepted);
    specSettingsDialog->showCameraGain(accepted);
}

void MainWindow::setImagingExposureTime(int microseconds)
{
    postCameraSetting(device->imagingCamera(), "SetExpTime", microseconds);
}

void MainWindow::setImagingGain(int gain)
{
    postCameraSetting(device->imagingCamera(), "SetGain", gain);
}

void MainWindow::setupAutoBrightness()
{
    const int brightness = ui->hSliderExposureBrightnessHint->value();
    qCDebug(lcUiGeneral) << "setting up auto max brightness:" << brightness;
    postCameraSetting(device->imagingCamera(), "SetAutoMaxBrightness", brightness);
    storeSetting(brightnessBaseKey, brightness);
}

void MainWindow::updateCoolingOptions()
{
    qCDebug(lcHwGeneral) << "updating cooling options";
    const int target = specSettingsDialog->ui->sBoxSollTemp->value();
    const bool on = specSettingsDialog->ui->coolingGroupBox->isChecked();
    // The on state is passed as the first two arguments and the target as the third;
    // AutoConnection queues the call when the camera lives in another thread.
    QMetaObject::invokeMethod(device->spectralCamera(), "SetCoolingEnabled", Qt::AutoConnection, Q_ARG(bool, on),
                              Q_ARG(bool, on), Q_ARG(int, target));
    storeSetting(coolingKey, on);
    qCDebug(lcUiOptions) << "cooling status" << on << "saved to settings";
}

// Countdown and temperatures

void MainWindow::startExposureCountdown()
{
    // The countdown counts seconds only; while the dialog counts milliseconds, no countdown
    // starts.
    if (!specSettingsDialog->ui->cBoxTimeInSeconds->isChecked()) {
        qCWarning(lcUiGeneral) << "refusing to start exposure timer for milliseconds time";
        return;
    }
    qCInfo(lcUiGeneral) << "starting exposure timer";
    countdown->start(ui->sBoxExposureTime->value());
}

void MainWindow::showSpectralCameraTemperature(double temperature)
{
    specSettingsDialog->ui->sBoxActTemp->setValue(temperature);
    ui->sBoxSpCamIstTemp->setValue(temperature);
}

void MainWindow::showImagingCameraTemperature(double temperature)
{
    // Shown with one decimal: 23.46 appears as "23.5 °C".
    videoSettingsDialog->ui->EditIstTemp->setText(QString::number(temperature, 'f', 1) + QStringLiteral(" °C"));
}

// Windows

void MainWindow::showSpectralCameraSettings()
{
    specSettingsDialog->show();
    specSettingsDialog->activateWindow();
}

void MainWindow::showImagingCameraSettings()
{
    videoSettingsDialog->show();
    videoSettingsDialog->raise();
}

void MainWindow::showMotorControlDialog()
{
    motorControlDialog->show();
    motorControlDialog->raise();
}

void MainWindow::showSpectrumAcquisitionDialog()
{
    spectrumWindow->show();
}

void MainWindow::showCameraParameters()
{
    device->logCameraParameters();
}
