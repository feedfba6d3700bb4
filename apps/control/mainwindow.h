#pragma once

#include "geometryrestore.h"
#include "ramanspectrometerdevice.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QSharedPointer>
#include <QTimer>

class DialogDisplaySaveData;
class LaserWavelengthDialog;
class MotorControlDialog;
class QGroupBox;
class QLabel;
class RLibrary;
class SampleDataDialog;
class SaveDataModel;
class SpectrumAcquisitionWindow;
class SpectrumAnalysisWindow;
class SpectrumSettingsDialog;
class VideoAcquisitionWindow;
class VideoSettingsDialog;

namespace Ui {
class MainWindow;
}

// Orvex's main window: chooses the operation mode, drives the device into
// it and starts the camera once the optics are in place, keeps its paired
// controls and the camera dialogs in step, and opens the program's other
// windows. Creates every child window at construction.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    using Mode = RamanSpectrometerDevice::OperationMode;

    // The device must outlive the window.
    MainWindow(RamanSpectrometerDevice *device, QWidget *parent = nullptr);
    ~MainWindow() override;

    void setupOperationMode(Mode mode);
    void setupPreviewSettings(int sensitivity);
    void modeButtonToggled(bool);
    Mode currentSelectedMode() const;
    void setSpectralExposureTime(int microseconds);
    void setSpectralGain(int gain);
    void setImagingExposureTime(int microseconds);
    void setImagingGain(int gain);
    void populateNDFilterBox();
    void startExposureCountdown();
    void updateRemainingTime();
    void showImagingCameraTemperature(double temperature);
    void showSpectralCameraTemperature(double temperature);
    void updateStatusText();

signals:
    void switchingToMode(Mode mode);

public slots:
    void setupAutoBrightness();
    void updateCoolingOptions();
    void stopSpectralCamera();
    void stopImagingCamera();
    void stopAllCameras();
    void showSpectrumAcquisitionDialog();
    void showSpectralCameraSettings();
    void showImagingCameraSettings();
    void showMotorControlDialog();
    void showCameraParameters();
    void highlightGroupBox(QGroupBox *box);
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

private:
    void connectDevice();
    void connectWindows();
    void connectControls();
    void applyStoredValues();
    void showSpectralFrame(const QSize &size, const QVector<uint16_t> &pixels, bool videoFrame);
    void toggleHighImageQuality();
    void showLibraryManagement();
    void chooseSaveFolder();
    void selectFilterForLaser(int target);
    void warnOnEmptyLibrary();
    double selectedDensity() const;
    void enableModeControls(bool busy);

    SpectrumSettingsDialog *specSettingsDialog;
    VideoSettingsDialog *videoSettingsDialog;
    MotorControlDialog *motorControlDialog = nullptr;
    DialogDisplaySaveData *displayDialog = nullptr;
    SampleDataDialog *sampleDataDialog = nullptr;
    VideoAcquisitionWindow *videoWindow = nullptr;
    SpectrumAnalysisWindow *analysisWindow = nullptr;
    SpectrumAcquisitionWindow *spectrumWindow = nullptr;
    LaserWavelengthDialog *laserWavelengthDialog = nullptr;
    int savedImagingGain = 0;
    QSharedPointer<RLibrary> library;
    QImage lastSensorImage;
    Ui::MainWindow *ui = nullptr;
    QLabel *statusLabel = nullptr;
    RamanSpectrometerDevice *device;
    QTimer countdownTimer;
    QElapsedTimer exposureClock;
    bool exposureInSeconds = false;
    SaveDataModel *model;
    int countdownSeconds = 0;
    bool activateImmediately = false;
    GeometryRestore geometryRestore;
};
