#pragma once

#include "geometryrestore.h"
#include "ramandata.h"

#include <qwt_plot_curve.h>

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

class ASI1600MMC;
class QGraphicsScene;
class RamanSpectrometerDevice;

namespace Ui {
class DialogSpek;
}

// The live spectrum: the curve of each spectral frame above the raw sensor
// picture, the calibration-lamp state, the live identification and the
// averaging controls, and a panel that sets the band of sensor rows the
// spectral camera reads, by spin boxes or two clicks on the picture.
class SpectrumAcquisitionWindow : public QWidget
{
    Q_OBJECT

public:
    SpectrumAcquisitionWindow(RamanSpectrometerDevice *device, QWidget *parent = nullptr);
    ~SpectrumAcquisitionWindow() override;

    // Opens clear of the windows given, the first one given wherever the
    // screen has room, the later ones where it has room for them too.
    void openBeside(const QWidget *window) { geometryRestore.keepClearOf(window); }
    void setROI(const QRect &region);
    // The plot, 2048 x 1152 pixels at 8000 dots per metre.
    QImage spectrumPlotImage() const;
    // The pixels the sensor picture takes on the screen.
    QSize sensorPictureSize() const;

    Ui::DialogSpek *ui;

public slots:
    // An empty spectrum clears the curve.
    void displaySpectrum(RamanData<Wavenumbers> spectrum);
    void showRawCCDImage(QImage image);
    // A picture of a frame of frameSize, maybe reduced: the scene keeps the
    // frame's pixels as its coordinates.
    void showSensorPicture(const QImage &picture, const QSize &frameSize);
    void onSetROI();
    void onResetROI();
    void onMouseSelect();

signals:
    void dialogClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QRect fullSensor() const;
    // A row of the frame shown, as a row of the sensor.
    void pickRow(int frameRow);
    void followMode(int mode);

    QRect roi;
    QRect selection;
    int clickCount = 0;
    RamanSpectrometerDevice *device;
    ASI1600MMC *camera;
    QwtPlotCurve curve;
    GeometryRestore geometryRestore;
    QTimer roiTimer;
    QGraphicsScene *scene;
};
