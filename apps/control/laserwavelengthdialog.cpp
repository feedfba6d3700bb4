/*
 * Keeps the laser-wavelength options in the application's settings and on the dialog's widgets.
 * The constructor loads the three spin boxes and the automatic/manual choice, then connects every
 * later edit so that it writes its key and emits optionsChanged. options() builds a
 * LaserWavelengthOptions from whatever the widgets show at the time of the call. updateOptionsPage
 * is both the radio buttons' handler and the constructor's last step, so the page shown, the
 * stored choice and one announcement follow each change of method.
 */
#include "laserwavelengthdialog.h"
#include "ui_laserwavelengthdialog.h"

#include <QSettings>

namespace {

const QString useAutoKey = QStringLiteral("calibration/useAutoLaserWavelength");

} // namespace

LaserWavelengthDialog::LaserWavelengthDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogSetLaserWavelength)
{
    ui->setupUi(this);

    // One table of box, settings key and fallback, so loading and storing the three values share a
    // single loop.
    const struct
    {
        QDoubleSpinBox *box;
        QString key;
        double fallback;
    } values[] = {
        {ui->laserWavelength, QStringLiteral("calibration/laserWavelength"), 532.0},
        {ui->autoMin, QStringLiteral("calibration/laserWavelengthAutoMin"), 530.5},
        {ui->autoMax, QStringLiteral("calibration/laserWavelengthAutoMax"), 532.5},
    };
    for (const auto &value : values) {
        // Set before connecting: the stored value is neither rewritten nor announced.
        value.box->setValue(QSettings().value(value.key, value.fallback).toDouble());
        // Copied out, so that each lambda holds its own key for as long as the connection lives.
        const QString key = value.key;
        connect(value.box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, key](double v) {
            QSettings().setValue(key, v);
            emit optionsChanged();
        });
    }

    // No handler is connected yet, so checking a button here neither stores nor announces
    // anything.
    if (QSettings().value(useAutoKey, false).toBool())
        ui->radioAuto->setChecked(true);
    else
        ui->radioManual->setChecked(true);
    connect(ui->radioAuto, &QRadioButton::clicked, this, &LaserWavelengthDialog::updateOptionsPage);
    connect(ui->radioManual, &QRadioButton::clicked, this, &LaserWavelengthDialog::updateOptionsPage);
    // Run once by hand: it shows the matching page, writes the choice back and emits
    // optionsChanged, even when nothing changed.
    updateOptionsPage();
}

LaserWavelengthDialog::~LaserWavelengthDialog()
{
    delete ui;
}

LaserWavelengthOptions LaserWavelengthDialog::options() const
{
    LaserWavelengthOptions options;
    // The automatic radio button gives mode 0, and anything else gives 1.
    options.mode = ui->radioAuto->isChecked() ? 0 : 1;
    options.autoMin = ui->autoMin->value();
    options.autoMax = ui->autoMax->value();
    options.fixedWavelength = ui->laserWavelength->value();
    return options;
}

void LaserWavelengthDialog::updateOptionsPage()
{
    const bool automatic = ui->radioAuto->isChecked();
    // Page 1 holds the automatic search window, and page 0 holds the fixed value.
    ui->optionsPageWidget->setCurrentIndex(automatic ? 1 : 0);
    QSettings().setValue(useAutoKey, automatic);
    emit optionsChanged();
}
