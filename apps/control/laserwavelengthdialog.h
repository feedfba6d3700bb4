#pragma once

#include "laserwavelength.h"

#include <QDialog>

namespace Ui {
class DialogSetLaserWavelength;
}

// How the laser wavelength is found: a fixed value or a search window in
// each spectrum. Every change is stored at once and announced.
class LaserWavelengthDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LaserWavelengthDialog(QWidget *parent = nullptr);
    ~LaserWavelengthDialog() override;

    LaserWavelengthOptions options() const;

public slots:
    void updateOptionsPage();

signals:
    void optionsChanged();

private:
    Ui::DialogSetLaserWavelength *ui;
};
