/*
 * Keeps a slider and spin box per camera control in step, posts each change to the spectral camera
 * and stores gamma, brightness, flip, long-exposure gain and cooling target in QSettings. Exposure
 * is shown in seconds or milliseconds on a slider running to 1800, while exposureUs keeps the
 * camera's value in microseconds, so a unit switch can show the same time again. The show methods
 * set widgets with their signals blocked, so values set elsewhere are not sent back.
 * initializeControls reads the camera's ranges and the stored values, and runs again whenever the
 * camera connects.
 */
#include "spectrumsettingsdialog.h"
#include "ui_spectrumsettingsdialog.h"

#include "asi1600mmc.h"
#include "cameracalls.h"
#include "logcategories.h"

#include <QSettings>

#include <cmath>

namespace {

// Keys in the ASI1600MMC group; gamma, brightness, gain and flip are read back by
// initializeControls.
const QString targetTemperatureKey = QStringLiteral("ASI1600MMC/targettemp");
const QString gammaKey = QStringLiteral("ASI1600MMC/Gamma");
const QString brightnessKey = QStringLiteral("ASI1600MMC/Brightness");
const QString longExposureGainKey = QStringLiteral("ASI1600MMC/LongExposureGain");
const QString flipKey = QStringLiteral("ASI1600MMC/flip_horizontal");

} // namespace

SpectrumSettingsDialog::SpectrumSettingsDialog(ASI1600MMC *camera, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSpecCamSettings)
    , camera(camera)
    , geometryRestore(this, QStringLiteral("OrvexDialogSpecCamSettings"))
    , exposureUs(camera->exposureTime())
{
    ui->setupUi(this);
    // 0 when nothing is stored; shown before the handler below is connected, so showing it writes
    // nothing back.
    ui->sBoxSollTemp->setValue(QSettings().value(targetTemperatureKey, 0).toInt());

    connect(ui->sBoxSollTemp, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [](int value) { QSettings().setValue(targetTemperatureKey, value); });
    // Stored on each change, also when initializeControls sets the stored value.
    connect(ui->sBoxDefaultGain, QOverload<int>::of(&QSpinBox::valueChanged), this, [](int value) {
        QSettings().setValue(longExposureGainKey, value);
        qCDebug(lcUiOptions) << "LongExposureGain saved to settings" << value;
    });
    connect(ui->hSliExpTime, &QSlider::valueChanged, this, &SpectrumSettingsDialog::applyExposureTime);
    connect(ui->cBoxTimeInSeconds, &QCheckBox::toggled, this, &SpectrumSettingsDialog::changeExposureUnit);
    connect(ui->hSliGain, &QSlider::valueChanged, this, &SpectrumSettingsDialog::applyGain);
    connect(ui->sBoxGamma, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SpectrumSettingsDialog::gammaSpinBoxChanged);
    connect(ui->hSliGamma, &QSlider::valueChanged, this, &SpectrumSettingsDialog::applyGamma);
    connect(ui->sBoxBrightness, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SpectrumSettingsDialog::brightnessSpinBoxChanged);
    connect(ui->hSliBrightness, &QSlider::valueChanged, this, &SpectrumSettingsDialog::applyBrightness);
    connect(ui->hSliGain, &QSlider::valueChanged, ui->sBoxGain, &QSpinBox::setValue);
    driveSlider(ui->sBoxGain, ui->hSliGain);
    connect(ui->hSliExpTime, &QSlider::valueChanged, ui->sBoxExpTime, &QSpinBox::setValue);
    driveSlider(ui->sBoxExpTime, ui->hSliExpTime);
    connect(ui->cBoxHorizontalFlip, &QCheckBox::toggled, this, &SpectrumSettingsDialog::applyHorizontalFlip);

    // Runs after all connections, so the values it sets reach camera and settings through the
    // handlers.
    initializeControls();
    // A camera that connects again may report other limits, so they are read again.
    connect(camera, &CameraInterface::connectionStateChanged, this, [this](bool connected) {
        if (connected)
            initializeControls();
    });
}

SpectrumSettingsDialog::~SpectrumSettingsDialog()
{
    delete ui;
}

int SpectrumSettingsDialog::longExposureGain() const
{
    return ui->sBoxDefaultGain->value();
}

// The camera gets the value the slider takes: one beyond its range is
// clamped, so box, slider and camera agree.
void SpectrumSettingsDialog::applyExposureTime(int value)
{
    showExposure(value);
    // Example: in milliseconds, 5000 lands on the slider as 1800, and 1 800 000 microseconds are
    // sent.
    sendExposure(int(ui->hSliExpTime->value() * exposureUnit()));
}

void SpectrumSettingsDialog::sendExposure(int microseconds)
{
    // Kept so a unit switch can show this same time again.
    exposureUs = microseconds;
    postCameraSetting(camera, "SetExpTime", microseconds);
}

// The exposure keeps its time in the new unit; one the unit cannot show is
// sent as shown.
void SpectrumSettingsDialog::changeExposureUnit()
{
    // Example: 2500 ms switched to seconds shows lround(2.5) = 3 s, so 3 000 000 microseconds are
    // sent; 1 000 000 stays 1 s and nothing is sent.
    setExposureRange();
    showCameraExposure(exposureUs);
    const int shownUs = int(ui->hSliExpTime->value() * exposureUnit());
    if (shownUs != exposureUs)
        sendExposure(shownUs);
}

// Seconds reach as far as the main window's exposure time.
void SpectrumSettingsDialog::setExposureRange()
{
    // Blocked so a value clamped by the new range sends nothing by itself; restoring the previous
    // state keeps any outer block in place.
    const bool blocked = ui->hSliExpTime->blockSignals(true);
    if (ui->cBoxTimeInSeconds->isChecked())
        ui->hSliExpTime->setRange(1, 1800);
    else
        ui->hSliExpTime->setRange(2, 1800);
    ui->hSliExpTime->blockSignals(blocked);
}

void SpectrumSettingsDialog::showCameraExposure(int microseconds)
{
    exposureUs = microseconds;
    // lround picks the nearest step: 1499 microseconds show as 1 ms, 1500 as 2 ms.
    showExposure(int(std::lround(microseconds / exposureUnit())));
}

void SpectrumSettingsDialog::showCameraGain(int gain)
{
    const bool sliderBlocked = ui->hSliGain->blockSignals(true);
    const bool spinBoxBlocked = ui->sBoxGain->blockSignals(true);
    ui->hSliGain->setValue(gain);
    // The box takes the slider's value, so a gain beyond the slider's range shows clamped in both.
    ui->sBoxGain->setValue(ui->hSliGain->value());
    ui->hSliGain->blockSignals(sliderBlocked);
    ui->sBoxGain->blockSignals(spinBoxBlocked);
}

// Slider and box show value, or the nearest the slider offers; nothing is sent.
void SpectrumSettingsDialog::showExposure(int value)
{
    const bool sliderBlocked = ui->hSliExpTime->blockSignals(true);
    const bool spinBoxBlocked = ui->sBoxExpTime->blockSignals(true);
    ui->hSliExpTime->setValue(value);
    ui->sBoxExpTime->setValue(ui->hSliExpTime->value());
    ui->hSliExpTime->blockSignals(sliderBlocked);
    ui->sBoxExpTime->blockSignals(spinBoxBlocked);
}

// Microseconds per slider step.
double SpectrumSettingsDialog::exposureUnit() const
{
    return ui->cBoxTimeInSeconds->isChecked() ? 1000000.0 : 1000.0;
}

void SpectrumSettingsDialog::applyGain()
{
    const int value = ui->hSliGain->value();
    qCDebug(lcUiGeneral) << "spectral camera gain changed to" << value;
    postCameraSetting(camera, "SetGain", value);
}

void SpectrumSettingsDialog::applyGamma()
{
    const int value = ui->hSliGamma->value();
    // A changed box calls applyGamma once more through gammaSpinBoxChanged with the same value;
    // that pass changes neither widget, so it ends there.
    ui->sBoxGamma->setValue(value);
    postCameraSetting(camera, "SetGamma", value);
    qCDebug(lcUiOptions) << "saving gamma of speccam:" << value;
    QSettings().setValue(gammaKey, value);
}

void SpectrumSettingsDialog::gammaSpinBoxChanged()
{
    // Box edits go through the slider, so the value sent is clamped to the slider's range.
    ui->hSliGamma->setValue(ui->sBoxGamma->value());
    applyGamma();
}

void SpectrumSettingsDialog::applyBrightness()
{
    const int value = ui->hSliBrightness->value();
    ui->sBoxBrightness->setValue(value);
    postCameraSetting(camera, "SetBrightness", value);
    qCDebug(lcUiOptions) << "saving Brightness of speccam:" << value;
    QSettings().setValue(brightnessKey, value);
}

void SpectrumSettingsDialog::brightnessSpinBoxChanged()
{
    ui->hSliBrightness->setValue(ui->sBoxBrightness->value());
    applyBrightness();
}

void SpectrumSettingsDialog::applyHorizontalFlip()
{
    const bool checked = ui->cBoxHorizontalFlip->isChecked();
    postCameraFlip(camera, checked, false);
    // Stored as an int, 2 when checked; toBool reads any non-zero value back as true.
    const int state = ui->cBoxHorizontalFlip->checkState();
    QSettings().setValue(flipKey, state);
    qCDebug(lcUiOptions) << "saving flip state of spectral camera:" << state;
}

void SpectrumSettingsDialog::initializeControls()
{
    // Without a camera the limits are unknown, so the controls keep what they show.
    if (!camera->isConnected()) {
        qCWarning(lcHwGeneral) << "trying to initialize, but camera is not connected";
        return;
    }
    // Read before the ranges change: a slider clamped by its new range
    // stores its clamped value through its handler.
    const QSettings settings;
    const int gamma = settings.value(gammaKey, 0).toInt();
    const int brightness = settings.value(brightnessKey, 0).toInt();
    const int longGain = settings.value(longExposureGainKey, 0).toInt();
    const bool flip = settings.value(flipKey, false).toBool();

    const ControlRange gainRange = camera->controlRange(ASI_GAIN);
    setRangeFrom(ui->hSliGain, gainRange);
    // The long-exposure gain box takes the same limits as the gain slider.
    ui->sBoxDefaultGain->setRange(gainRange.min, gainRange.max);
    setRangeFrom(ui->hSliGamma, camera->controlRange(ASI_GAMMA));
    setRangeFrom(ui->hSliBrightness, camera->controlRange(ASI_OFFSET));
    // The camera's exposure limits count microseconds, the slider seconds or
    // milliseconds: passing through them would clamp the slider to 32.
    const int shownExposure = ui->hSliExpTime->value();
    setExposureRange();
    // Sent only when the new range moved the slider, in the unit now shown.
    if (ui->hSliExpTime->value() != shownExposure)
        applyExposureTime(ui->hSliExpTime->value());

    qCDebug(lcUiOptions) << "set gamma speccam to" << gamma;
    // These setValue calls run the slider handlers, which post each value and store it again; a
    // value equal to the slider's current one emits nothing and is not sent.
    ui->hSliGamma->setValue(gamma);
    qCDebug(lcUiOptions) << "set Brightness speccam to" << brightness;
    ui->hSliBrightness->setValue(brightness);
    qCDebug(lcUiOptions) << "set LongExposureGain speccam to" << longGain;
    ui->sBoxDefaultGain->setValue(longGain);
    qCDebug(lcUiOptions) << "set flip_state of speccam to" << flip;
    ui->cBoxHorizontalFlip->setChecked(flip);
}
