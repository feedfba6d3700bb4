#pragma once

#include "geometryrestore.h"

#include <QDialog>

class ASI1600MMC;

namespace Ui {
class DialogSpecCamSettings;
}

// Settings of the spectral camera: cooling target, exposure time and its
// unit, gain, gamma, brightness, flip and the gain of long exposures.
// Changes go to the camera at once; some are kept in the settings group
// "ASI1600MMC". The main window drives several of the form's widgets itself.
class SpectrumSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SpectrumSettingsDialog(ASI1600MMC *camera, QWidget *parent = nullptr);
    ~SpectrumSettingsDialog() override;

    int longExposureGain() const;
    // Show settings given to the camera elsewhere without sending them: the
    // exposure in the dialog's unit, the nearest the slider offers.
    void showCameraExposure(int microseconds);
    void showCameraGain(int gain);

    Ui::DialogSpecCamSettings *ui;

public slots:
    // Exposure from a slider value: seconds while "Zeit in Sekunden" is
    // checked, else milliseconds.
    void applyExposureTime(int value);
    // The camera's limits and the stored values; nothing without a camera.
    void initializeControls();
    void applyGain();
    void applyGamma();
    void gammaSpinBoxChanged();
    void applyBrightness();
    void brightnessSpinBoxChanged();
    void applyHorizontalFlip();

private:
    void showExposure(int value);
    void sendExposure(int microseconds);
    void changeExposureUnit();
    void setExposureRange();
    double exposureUnit() const;

    ASI1600MMC *camera;
    GeometryRestore geometryRestore;
    // The exposure last given to the camera, by the dialog or elsewhere.
    int exposureUs;
};
