/*
 * Keeps the imaging camera's settings in step across three places: the form's controls, the
 * "dialogimagingsettings" group of QSettings, and the camera. Sliders are what post a value to the
 * camera and store it. Spin boxes only move sliders. Auto check boxes post -1 when on and the
 * slider's value when off. initializeFromCamera runs at construction and at every reconnection of
 * the camera. It brings stored values back onto the controls, falling back to formDefaults, while
 * the initializing flag keeps store from writing. The destructor reads brightness, white balance
 * and bandwidth back from the camera only if it was ever connected during this run.
 */
#include "videosettingsdialog.h"
#include "ui_videosettingsdialog.h"

#include "asi185cam.h"
#include "cameracalls.h"
#include "logcategories.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QSettings>

#include <algorithm>

namespace {

// Every key of the dialog lives in one group, so key("Gain") yields "dialogimagingsettings/Gain".
QString key(const char *name)
{
    return QStringLiteral("dialogimagingsettings/") + QLatin1String(name);
}

// Unchecks without emitting toggled, so the box's auto-mode slot does not run and post again. The
// previous blocking state is put back rather than cleared, so a caller that had blocked signals
// keeps them blocked.
void uncheckSilently(QCheckBox *box)
{
    const bool blocked = box->blockSignals(true);
    box->setChecked(false);
    box->blockSignals(blocked);
}

} // namespace

// setupUi must run before formDefaults is filled, and formDefaults before initializeFromCamera,
// because the defaults are the form's design values and initialisation overwrites the form.
// ExpTime is kept in microseconds, so a box showing 20 gives a default of 20000.
VideoSettingsDialog::VideoSettingsDialog(ASI185Cam *camera, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::dialogcambg)
    , camera(camera)
    , geometryRestore(this, QStringLiteral("OrvexDialogImagingSettings"))
{
    ui->setupUi(this);
    fitTexts();
    // Absent keys read as the form has them, in the form the keys store.
    formDefaults = {
        {QStringLiteral("Gain"), ui->sBoxGainBgCam->value()},
        {QStringLiteral("ExpTime"), ui->sBoxExpBgCam->value() * 1000},
        {QStringLiteral("Gamma"), ui->hSliGamma->value()},
        {QStringLiteral("Brightness"), ui->hSliBrightness->value()},
        {QStringLiteral("hSliWB_R"), ui->sBoxWB_RBgCam->value()},
        {QStringLiteral("hSliWB_B"), ui->sBoxWB_BBgCam->value()},
        {QStringLiteral("HorizontalFlip"), ui->cBoxHorizontalFlip->isChecked()},
        {QStringLiteral("VerticalFlip"), int(ui->cBoxVerticalFlip->checkState())},
        {QStringLiteral("AutoGain"), ui->cBoxAutoGain->isChecked()},
        {QStringLiteral("AutoExpTime"), ui->cBoxAutoExpTime->isChecked()},
        {QStringLiteral("AutoWB_R"), ui->cBoxAutoWB_R->isChecked()},
        {QStringLiteral("AutoWB_B"), ui->cBoxAutoWB_B->isChecked()},
    };

    connect(ui->hSliExpTime, &QSlider::valueChanged, this, &VideoSettingsDialog::onSliderExpTime);
    connect(ui->hSliGain, &QSlider::valueChanged, this, &VideoSettingsDialog::onSliderGain);
    connect(ui->hSliBrightness, &QSlider::valueChanged, this, &VideoSettingsDialog::onSliderBrightness);
    connect(ui->hSliGamma, &QSlider::valueChanged, this, &VideoSettingsDialog::onSliderGamma);
    connect(ui->hSliWB_R, &QSlider::valueChanged, this, &VideoSettingsDialog::onSliderWB_R);
    connect(ui->hSliWB_B, &QSlider::valueChanged, this, &VideoSettingsDialog::onSliderWB_B);

    const auto spinBoxChanged = QOverload<int>::of(&QSpinBox::valueChanged);
    connect(ui->sBoxExpBgCam, spinBoxChanged, this, [this](int value) {
        // Shown only: the exposure goes out when the slider is moved.
        const bool blocked = ui->hSliExpTime->blockSignals(true);
        ui->hSliExpTime->setValue(value);
        ui->hSliExpTime->blockSignals(blocked);
        // The slider clamps to its range, so typing 1200 with a range of 0 to 900 leaves the
        // slider at 900. The box is then set to 900, which re-enters this lambda once and stops
        // because the values now match.
        if (ui->hSliExpTime->value() != value)
            ui->sBoxExpBgCam->setValue(ui->hSliExpTime->value());
    });
    driveSlider(ui->sBoxGainBgCam, ui->hSliGain);
    driveSlider(ui->sBoxBrightnessBgCam, ui->hSliBrightness);
    driveSlider(ui->sBoxWB_RBgCam, ui->hSliWB_R);
    driveSlider(ui->sBoxWB_BBgCam, ui->hSliWB_B);
    connect(ui->sBoxGammaBgCam, spinBoxChanged, this, [this](int value) {
        ui->hSliGamma->setValue(value);
        // Brings the box back to the slider when the slider clamped the value.
        onSliderGamma(ui->hSliGamma->value());
    });

    connect(ui->cBoxAutoWB_R, &QCheckBox::toggled, this, &VideoSettingsDialog::onCheckBoxAutoWB_R);
    connect(ui->cBoxAutoWB_B, &QCheckBox::toggled, this, &VideoSettingsDialog::onCheckBoxAutoWB_B);
    connect(ui->cBoxAutoGain, &QCheckBox::toggled, this, &VideoSettingsDialog::onCheckBoxAutoGain);
    connect(ui->cBoxAutoExpTime, &QCheckBox::toggled, this, &VideoSettingsDialog::onCheckBoxAutoExposure);
    connect(ui->cBoxHorizontalFlip, &QCheckBox::toggled, this, &VideoSettingsDialog::onCheckBoxHorizontalFlip);
    connect(ui->cBoxVerticalFlip, &QCheckBox::toggled, this, &VideoSettingsDialog::onCheckBoxVerticalFlip);

    // Records a camera already connected at construction. After that, only a change to connected
    // marks it seen and re-runs the initialisation, and a disconnection changes nothing.
    cameraSeen = camera->isConnected();
    initializeFromCamera();
    connect(camera, &CameraInterface::connectionStateChanged, this, [this](bool connected) {
        if (!connected)
            return;
        cameraSeen = true;
        initializeFromCamera();
    });
}

VideoSettingsDialog::~VideoSettingsDialog()
{
    // Only a camera met during this run has values of its own; an unseen
    // one would overwrite the stored ones with its defaults.
    if (cameraSeen) {
        // The saved values come from the camera, not from the form, so anything the camera
        // adjusted itself, in an automatic mode for example, is what gets kept.
        qCDebug(lcUiOptions) << "saving imaging settings, brightness =" << camera->brightness();
        QSettings settings;
        settings.setValue(key("Brightness"), camera->brightness());
        settings.setValue(key("WB_R"), camera->whiteBalanceRed());
        settings.setValue(key("WB_B"), camera->whiteBalanceBlue());
        settings.setValue(key("Bandwidth"), camera->bandwidth());
    }
    delete ui;
}

// Besides aligning the labels, the temperature field is given room for the widest expected text,
// "-100.0 °C", plus a 12-pixel margin.
void VideoSettingsDialog::fitTexts()
{
    // The row labels share the widest one's width, so the sliders line up
    // and no label is cut, whatever the font and language.
    const QList<QLabel *> labels{ui->label, ui->label_2, ui->label_4, ui->label_5, ui->label_10, ui->label_12};
    int width = 0;
    for (QLabel *label : labels)
        width = std::max(width, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setMinimumWidth(width);
    const QFontMetrics metrics(ui->EditIstTemp->font());
    ui->EditIstTemp->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("-100.0 °C")) + 12);
}

void VideoSettingsDialog::store(const char *name, const QVariant &value)
{
    // The initialisation restores the stored values; clamping by the camera's
    // limits on the way must not overwrite them.
    if (!initializing)
        QSettings().setValue(key(name), value);
}

// Ranges are set before values so that each setValue below clamps to this camera's limits, not the
// form's. Slider slots still post to the camera while initializing; only store is suppressed.
void VideoSettingsDialog::initializeFromCamera()
{
    qCDebug(lcUiOptions) << "initializing camera settings";
    initializing = true;

    setRangeFrom(ui->hSliGain, camera->controlRange(ASI_GAIN));
    setRangeFrom(ui->hSliGamma, camera->controlRange(ASI_GAMMA));
    setRangeFrom(ui->hSliBrightness, camera->controlRange(ASI_OFFSET));
    setRangeFrom(ui->hSliWB_R, camera->controlRange(ASI_WB_R));
    setRangeFrom(ui->hSliWB_B, camera->controlRange(ASI_WB_B));
    // The camera's exposure limits count microseconds, the slider milliseconds.
    ui->hSliExpTime->setRange(0, 900);

    const QSettings settings;
    // A key never written reads as its formDefaults entry. For example, with no ExpTime key the
    // form's 20 ms comes back as 20000 and then as 20 below.
    const auto stored = [this, &settings](const char *name) {
        return settings.value(key(name), formDefaults.value(QLatin1String(name)));
    };
    const int gain = stored("Gain").toInt();
    // Integer division turns microseconds into slider milliseconds and truncates, so a stored
    // 35999 gives 35.
    const int exposure = stored("ExpTime").toInt() / 1000;
    const int gamma = stored("Gamma").toInt();
    const int brightness = stored("Brightness").toInt();
    const bool horizontalFlip = stored("HorizontalFlip").toBool();
    // VerticalFlip is stored as a check state, so any non-zero state counts as flipped.
    const bool verticalFlip = stored("VerticalFlip").toInt() != 0;
    ui->sBoxGainBgCam->setValue(gain);
    ui->hSliGain->setValue(gain);
    // Going through the spin box moves the exposure slider with its signals blocked, so nothing is
    // posted here. The exposure reaches the camera through onCheckBoxAutoExposure below.
    ui->sBoxExpBgCam->setValue(exposure);
    ui->hSliGamma->setValue(gamma);
    ui->hSliBrightness->setValue(brightness);
    ui->sBoxWB_BBgCam->setValue(stored("hSliWB_B").toInt());
    ui->sBoxWB_RBgCam->setValue(stored("hSliWB_R").toInt());
    ui->cBoxHorizontalFlip->setChecked(horizontalFlip);
    ui->cBoxVerticalFlip->setChecked(verticalFlip);
    // The auto boxes are set after the values because the gain, brightness and gamma slider slots
    // uncheck their auto boxes. Setting them earlier would lose the stored automatic modes.
    ui->cBoxAutoGain->setChecked(stored("AutoGain").toBool());
    ui->cBoxAutoExpTime->setChecked(stored("AutoExpTime").toBool());
    ui->cBoxAutoWB_R->setChecked(stored("AutoWB_R").toBool());
    ui->cBoxAutoWB_B->setChecked(stored("AutoWB_B").toBool());

    // A camera that has just connected starts from its own defaults, and a
    // control whose value did not change above sent nothing: every mode and
    // value the dialog shows goes out once more.
    onCheckBoxAutoWB_B(ui->cBoxAutoWB_B->isChecked());
    onCheckBoxAutoWB_R(ui->cBoxAutoWB_R->isChecked());
    onCheckBoxAutoGain(ui->cBoxAutoGain->isChecked());
    onCheckBoxAutoExposure(ui->cBoxAutoExpTime->isChecked());
    // Gain, exposure and white balance reach the camera through the auto-box handlers above, as -1
    // or as the slider value. Brightness and gamma have no such handler here, so they are posted
    // directly.
    postCameraSetting(camera, "SetBrightness", ui->hSliBrightness->value());
    postCameraSetting(camera, "SetGamma", ui->hSliGamma->value());
    postFlip();
    // Cleared only after every post above, so from here on each user change is stored.
    initializing = false;

    qCDebug(lcUiOptions) << "Loading settings for imaging camera";
    qCDebug(lcUiOptions) << "  Gain" << gain;
    qCDebug(lcUiOptions) << "  ExpTime" << exposure;
    qCDebug(lcUiOptions) << "  Gamma " << gamma;
    qCDebug(lcUiOptions) << "  Brightness" << brightness;
    qCDebug(lcUiOptions) << "  HorizontalFlip" << horizontalFlip;
    qCDebug(lcUiOptions) << "  VerticalFlip" << verticalFlip;
}

// The slider counts milliseconds and the camera and the key count microseconds, so 35 is posted
// and stored as 35000. Setting the box re-enters its lambda with the same value, which causes no
// further post.
void VideoSettingsDialog::onSliderExpTime(int value)
{
    ui->sBoxExpBgCam->setValue(value);
    postCameraSetting(camera, "SetExpTime", value * 1000);
    store("ExpTime", value * 1000);
}

void VideoSettingsDialog::onSliderGain(int value)
{
    ui->sBoxGainBgCam->setValue(value);
    postCameraSetting(camera, "SetGain", value);
    // If auto gain was on, this emits toggled. onCheckBoxAutoGain(false) then posts the slider
    // gain once more and stores AutoGain as false.
    ui->cBoxAutoGain->setChecked(false);
    qCDebug(lcUiOptions) << "setting gain to " << value;
    store("Gain", value);
}

void VideoSettingsDialog::onSliderBrightness(int value)
{
    ui->sBoxBrightnessBgCam->setValue(value);
    postCameraSetting(camera, "SetBrightness", value);
    ui->cBoxAutoBrightness->setChecked(false);
    store("Brightness", value);
}

void VideoSettingsDialog::onSliderGamma(int value)
{
    ui->sBoxGammaBgCam->setValue(value);
    postCameraSetting(camera, "SetGamma", value);
    ui->cBoxAutoGamma->setChecked(false);
    qCDebug(lcUiOptions) << "setting gamma to " << value;
    store("Gamma", value);
}

void VideoSettingsDialog::onSliderWB_R(int value)
{
    ui->sBoxWB_RBgCam->setValue(value);
    postCameraSetting(camera, "SetWB_R", value);
    // The silent uncheck leaves onCheckBoxAutoWB_R unrun, so the value posted just above is the
    // only one sent.
    uncheckSilently(ui->cBoxAutoWB_R);
    store("hSliWB_R", value);
}

void VideoSettingsDialog::onSliderWB_B(int value)
{
    ui->sBoxWB_BBgCam->setValue(value);
    postCameraSetting(camera, "SetWB_B", value);
    uncheckSilently(ui->cBoxAutoWB_B);
    store("hSliWB_B", value);
}

// Switching an automatic mode off sends the value the dialog shows, the one
// chosen last: the camera's own may still wait for values posted just before.

void VideoSettingsDialog::onCheckBoxAutoExposure(bool checked)
{
    qCDebug(lcUiOptions) << "onCheckBoxAutoExposure" << camera->gain() << camera->exposureTime()
                         << camera->brightness();
    // -1 selects automatic exposure. Otherwise milliseconds become microseconds, as in
    // onSliderExpTime.
    postCameraSetting(camera, "SetExpTime", checked ? -1 : ui->hSliExpTime->value() * 1000);
    store("AutoExpTime", checked);
}

void VideoSettingsDialog::onCheckBoxAutoGain(bool checked)
{
    if (checked) {
        postCameraSetting(camera, "SetGain", -1);
        qCDebug(lcUiOptions) << "setting gain to auto";
    } else {
        postCameraSetting(camera, "SetGain", ui->hSliGain->value());
    }
    store("AutoGain", checked);
}

void VideoSettingsDialog::onCheckBoxAutoWB_R(bool checked)
{
    postCameraSetting(camera, "SetWB_R", checked ? -1 : ui->hSliWB_R->value());
    store("AutoWB_R", checked);
}

void VideoSettingsDialog::onCheckBoxAutoWB_B(bool checked)
{
    postCameraSetting(camera, "SetWB_B", checked ? -1 : ui->hSliWB_B->value());
    store("AutoWB_B", checked);
}

void VideoSettingsDialog::onCheckBoxHorizontalFlip()
{
    qCDebug(lcUiOptions) << "setting flip: horizontal checked" << ui->cBoxHorizontalFlip->checkState();
    store("HorizontalFlip", ui->cBoxHorizontalFlip->isChecked());
    postFlip();
}

void VideoSettingsDialog::onCheckBoxVerticalFlip()
{
    qCDebug(lcUiOptions) << "setting flip: vertical checked" << ui->cBoxVerticalFlip->checkState();
    // Stored as a check state, not a bool, matching how formDefaults and initializeFromCamera read
    // this key.
    store("VerticalFlip", int(ui->cBoxVerticalFlip->checkState()));
    postFlip();
}

// Both flags go out together on every change, so flipping one axis keeps the current state of the
// other.
void VideoSettingsDialog::postFlip()
{
    postCameraFlip(camera, ui->cBoxHorizontalFlip->isChecked(), ui->cBoxVerticalFlip->isChecked());
}

void VideoSettingsDialog::closeEvent(QCloseEvent *event)
{
    // Listeners hear of the close before the base class handles the event.
    emit dialogClosed();
    QDialog::closeEvent(event);
}
