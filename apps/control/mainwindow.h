#pragma once

#include "beamreport.h"
#include "calibration.h"
#include "exposuredata.h"
#include "failuretexts.h"
#include "finalexposure.h"
#include "framespectrum.h"
#include "geometryrestore.h"
#include "goldindecbaseline.h"
#include "laserwavelength.h"
#include "ramandata.h"
#include "ramanspectrometerdevice.h"
#include "sensorpictureconverter.h"
#include "videoruns.h"
#include "watchedcalibration.h"

#include <QFutureWatcher>
#include <QImage>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSharedPointer>
#include <QQueue>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class DialogDisplaySaveData;
class ExposureCountdown;
class FailureDisplay;
class LaserWavelengthDialog;
class MotorControlDialog;
class PendingMotion;
class QGroupBox;
class QLabel;
class RLibrary;
class SampleDataDialog;
class SaveDataModel;
class SpectrumAcquisitionWindow;
class SpectrumAnalysisWindow;
class SpectrumSettingsDialog;
class StandingStatusText;
class VideoAcquisitionWindow;
class VideoSettingsDialog;

namespace Ui {
class MainWindow;
}

// The best match of the spectrum in the library (matchText of its scores).
// Runs on a pool thread.
QString identifySpectrum(RamanData<Wavenumbers> spectrum, RLibrary *library);
// Sensor columns to Raman shift with a calibration and the laser options;
// without a calibration (c2 not finite) the columns stand as wavenumbers.
RamanData<Wavenumbers> toRamanShift(const RamanData<RawPixels> &spectrum, const CalibrationParameters &calibration,
                                    const LaserWavelengthOptions &options);
// "<name> (Score <score>)" for the highest score (the first of equal ones)
// when it is above 4, else "(unbekannt)".
QString matchText(const QVector<double> &scores, const std::function<QString(int)> &nameOf);

// Orvex's main window: chooses the operation mode, drives the device into
// it and starts the camera once the optics are in place, keeps its paired
// controls and the camera dialogs in step, and opens the program's other
// windows. Creates every child window at construction.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    using Mode = RamanSpectrometerDevice::OperationMode;
    // The spectrum of a frame and, for a final exposure, its full picture.
    struct ComputedFrame
    {
        RamanData<RawPixels> spectrum;
        QImage sensorImage;
    };

    // The device must outlive the window.
    MainWindow(RamanSpectrometerDevice *device, QWidget *parent = nullptr);
    ~MainWindow() override;

    RamanData<Wavenumbers> calibratedSpectrum(const RamanData<RawPixels> &spectrum) const;
    void setCalibrationMode(bool on);
    bool querySaveChanges();
    bool askOverwriteOrNewMeasurement();
    void newMeasurement();
    // False when the user kept the current specimen (Cancel).
    bool newSample(bool force);
    void storeAcquisitionParameters();
    void storeCurrentExposure();
    void updateStoredMetadata();
    void storeOverviewImage(bool candidate);
    void storeSampleImage(bool keepExisting);
    void storeAnalysisResult(bool keepExisting);
    // Green while the measurement is saved as it stands, red otherwise.
    void updateSaveButton();
    void saveSettingsAndQuit();

    // byUser: a refusal says why in the window.
    void setupOperationMode(Mode mode, bool byUser = false);
    void setupPreviewSettings(int sensitivity);
    void modeButtonToggled(bool);
    Mode currentSelectedMode() const;
    void setSpectralExposureTime(int microseconds);
    void setSpectralGain(int gain);
    void setImagingExposureTime(int microseconds);
    void setImagingGain(int gain);
    void populateNDFilterBox();
    void startExposureCountdown();
    void showImagingCameraTemperature(double temperature);
    void showSpectralCameraTemperature(double temperature);
    void updateStatusText();

signals:
    void switchingToMode(Mode mode);

public slots:
    void updateSpecimenName(const QString &name);
    void updateSpecimenLabelFromDialog();
    bool saveRamanData();
    void setupAutoBrightness();
    void updateCoolingOptions();
    void stopSpectralCamera();
    void stopImagingCamera();
    void stopAllCameras();
    void showSpectrumAcquisitionDialog();
    void showSpecimenMetadataDialog();
    void showSpectralCameraSettings();
    void showImagingCameraSettings();
    void showMotorControlDialog();
    void showCameraParameters();
    void highlightGroupBox(QGroupBox *box);
    void processExposureData(QSize size, QVector<uint16_t> frame, bool isVideoFrame);
    void setCurrentSpectrum(RamanData<RawPixels> spectrum, bool isVideoFrame);
    void performAutoCalibration();
    void moveToSelectedNDFilter();
    void moveToNDFilter(double value);
    void deviceConnectionStateChanged();
    void updateUIElementsForState(Mode mode);
    void updateUIElementsForBusy(bool busy);
    void updateUIElementsForConnected(bool connected);
    void beginDeviceOperationInState(Mode mode);
    void startPreview();
    void startVideo();
    void startExposure();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // A spectral frame on its way to a spectrum; a final one carries the
    // settings of its exposure, and whether it came after its mode ended
    // for a silent camera.
    struct SpectralFrame
    {
        QSize size;
        QVector<uint16_t> pixels;
        bool isVideoFrame = true;
        ExposureSettings settings;
        bool late = false;
    };
    // A spectrum as computed from its frame, the number it was shown under
    // and the preview it belongs to (0: a final spectrum).
    struct ShownSpectrum
    {
        quint64 number = 0;
        RamanData<RawPixels> spectrum;
        quint64 preview = 0;
    };
    // The live identification of a shown spectrum, and what its baseline
    // left unconverged.
    struct LiveIdentification
    {
        QString text;
        UnconvergedFits baseline;
        quint64 preview = 0;
    };
    // The final exposure handed to the analysis window, and the spectrum
    // handed. The window's result is of that exposure: it shows the
    // exposure's own suggestion until the user chooses for it.
    struct AnalysedExposure
    {
        FinalExposure exposure;
        RamanData<Wavenumbers> handed;
    };

    void startSpectrumComputation(const SpectralFrame &frame);
    void spectrumComputed();
    void startIdentification(const ShownSpectrum &shown);
    void showIdentification();
    bool analysisHoldsShownSpectrum() const;
    void showAnalysisResultInLabel();
    void warnOfUnconvergedBaseline(const LiveIdentification &identification);
    void showSpectrum(const RamanData<RawPixels> &spectrum, bool isVideoFrame, const ExposureSettings &settings);
    void resendSpectrumForAnalysis();
    void correctLaserWavelength(const LaserWavelengthOptions &options);
    void storeArrivedExposure(const ExposureSettings &settings);
    void discardExposure();
    void sayLateExposureKept(const QPersistentModelIndex &location, bool replaced);
    QString leaveAnalysedExposure(const QPersistentModelIndex &arrivedFor);
    void analyseArrivedExposure(FinalExposure &exposure);
    void storeHeldAnalysis();
    void storeExposure(const FinalExposure &exposure);
    void awaitExposureSwitch(PendingMotion *switching);
    bool exposureAwaited() const;
    QSet<int> locationsAwaitingFrames() const;
    bool finalFrameOnItsWay() const;
    void storeArrivedFinalFrames();
    QPersistentModelIndex currentLocation() const;
    bool isCurrentLocation(const QPersistentModelIndex &location) const;
    bool analysisHoldsExposureOf(const QPersistentModelIndex &location) const;
    bool analysisHoldsFinalExposure() const;
    bool analysisWindowIsEmpty() const;
    void completeCurrentLocation();
    void offerSaveWhenItStores();
    void finishInterruptedSaves();
    void writeCalibration(const CalibrationLines &lines);
    void connectDevice();
    void connectWindows();
    void connectControls();
    void applyStoredValues();
    void showSpectralFrame(const QSize &size, const QVector<uint16_t> &pixels, bool videoFrame);
    void connectMeasurement();
    void toggleHighImageQuality();
    void showLibraryManagement();
    void chooseSaveFolder();
    void selectFilterForLaser(int target);
    void warnOnEmptyLibrary();
    double selectedDensity() const;
    void enableModeControls(bool busy);
    void applyPreviewPreset(int exposure, int gain);
    void showModeRefusal(Mode mode, const QString &reason);
    void reportFailedSwitch(Mode requested);
    SwitchFailure currentSwitchFailure() const;
    void reviewFailedSwitch();
    void endModeWithoutCamera(Mode mode, bool spectralLost, bool imagingLost);
    void endModeSaying(const QString &text);
    void sayCardLinkLost();
    void forgetAcquisitions();
    void showModeOnButtons(Mode mode);
    void endFailedExposure();
    void endExposure();
    void returnToExposureMode();
    void endModeAfterFailedReturn();
    void activateReachedMode(Mode active);
    void reviewPostponedText();
    void clearPostponedText();
    void showDeviceConditions();
    void showBeamReport();
    void blockBeamBeforeClosing();

    SpectrumSettingsDialog *specSettingsDialog;
    VideoSettingsDialog *videoSettingsDialog;
    MotorControlDialog *motorControlDialog = nullptr;
    DialogDisplaySaveData *displayDialog = nullptr;
    SampleDataDialog *sampleDataDialog = nullptr;
    VideoAcquisitionWindow *videoWindow = nullptr;
    SpectrumAnalysisWindow *analysisWindow = nullptr;
    SpectrumAcquisitionWindow *spectrumWindow = nullptr;
    LaserWavelengthDialog *laserWavelengthDialog = nullptr;
    QTimer sampleImageTimer;
    int savedImagingGain = 0;
    QSharedPointer<RLibrary> library;
    RamanData<RawPixels> currentRawSpectrum;
    SpectrumAccumulator accumulator;
    QImage lastSensorImage;
    Ui::MainWindow *ui = nullptr;
    QLabel *statusLabel = nullptr;
    RamanSpectrometerDevice *device;
    std::unique_ptr<ExposureCountdown> countdown;
    QFutureWatcher<ComputedFrame> spectrumWatcher;
    SensorPictureConverter sensorPictures;
    VideoRuns videoRuns;
    WatchedCalibration calibrationFile;
    QFutureWatcher<LiveIdentification> identificationWatcher;
    // Previews started so far; the one whose unconverged baseline was said.
    quint64 previewsStarted = 0;
    quint64 unconvergedBaselineSaidIn = 0;
    bool exposureInSeconds = false;
    SaveDataModel *model;
    // The settings of the exposure requested last, and the switch into its
    // exposure while that is under way (compared, never followed).
    ExposureSettings requestedExposure;
    const PendingMotion *exposureSwitch = nullptr;
    bool overviewImagePending = true;
    QVector<uint16_t> lastRawFrame;
    // The frame being computed and the final exposures that wait for it:
    // a final exposure is never dropped, and each result keeps its flag.
    SpectralFrame computingFrame;
    QQueue<SpectralFrame> waitingFinalFrames;
    // Spectra shown so far; the number of the one shown last.
    quint64 shownSpectrumNumber = 0;
    bool shownSpectrumIsFinal = false;
    // The spectrum the running identification is of, and a final spectrum
    // that waits for it to end (number 0: none).
    quint64 identifiedSpectrumNumber = 0;
    ShownSpectrum finalSpectrumToIdentify;
    // The last final exposure and the one the analysis window holds; each
    // goes only into the location it was taken for, while that one exists.
    FinalExposure lastExposure;
    AnalysedExposure analysedExposure;
    bool activateImmediately = false;
    std::unique_ptr<FailureDisplay> failures;
    StandingStatusText *standingText = nullptr; // a child of the status bar
    BeamReport saidBeam;    // what the window said of the beam last
    struct ShownSwitchFailure
    {
        Mode requested;
        SwitchFailure failure;
    };
    std::optional<ShownSwitchFailure> failedSwitch; // the failed switch the window shows
    QString postponedText;  // a request waits for earlier motions: what the status bar says of it
    bool lockShown = false; // the device locked after a failed referencing
    // An exposure ended while the device could not return to the exposure
    // mode (not connected, or referencing after a reconnection).
    bool exposureToEnd = false;
    // The exposure's mode ended for a silent camera: its frame may still come.
    bool lateExposureAwaited = false;
    GeometryRestore geometryRestore;
    // The windows that the close handling deletes, null once they are gone.
    QVector<QPointer<QWidget>> windowsDeletedAtClose;
};
