#pragma once

#include "geometryrestore.h"

#include <QDialog>
#include <QHash>
#include <QVariant>

class ASI185Cam;

namespace Ui {
class dialogcambg;
}

// Settings of the imaging camera: exposure, gain, brightness, gamma, white
// balance and flips, each sent to the camera and stored at every change. At
// start and at each connection of the camera the stored values are brought
// back onto the controls and so to the camera; they survive a start without
// the camera unchanged. A key never stored reads as the form's value.
class VideoSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    VideoSettingsDialog(ASI185Cam *camera, QWidget *parent = nullptr);
    ~VideoSettingsDialog() override;

    void initializeFromCamera();

    Ui::dialogcambg *ui;

signals:
    void dialogClosed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onSliderExpTime(int value);
    void onSliderGain(int value);
    void onSliderBrightness(int value);
    void onSliderGamma(int value);
    void onSliderWB_R(int value);
    void onSliderWB_B(int value);
    void onCheckBoxAutoExposure(bool checked);
    void onCheckBoxAutoGain(bool checked);
    void onCheckBoxAutoWB_R(bool checked);
    void onCheckBoxAutoWB_B(bool checked);
    void onCheckBoxHorizontalFlip();
    void onCheckBoxVerticalFlip();
    void postFlip();
    void fitTexts();
    // Writes a key of the group, except while the initialisation runs.
    void store(const char *key, const QVariant &value);

    ASI185Cam *camera;
    GeometryRestore geometryRestore;
    QHash<QString, QVariant> formDefaults; // per key, what the form shows before any setting
    bool initializing = false;
    bool cameraSeen = false; // connected at some time during this run
};
