/*
 * Shows each spectrum on a Qwt plot and the sensor picture in an OpenGL-backed graphics view, and
 * lets the user choose the band of sensor rows the spectral camera reads. Spin-box edits restart a
 * 250 ms single-shot timer whose timeout calls onSetROI, so a burst of edits posts one region. Two
 * clicks on the picture fill the spin boxes through pickRow, which starts that same timer. The
 * averaging group follows the device's mode, and closing is refused while the device is busy.
 */
#include "spectrumacquisitionwindow.h"
#include "ui_spectrumacquisitionwindow.h"

#include "asi1600mmc.h"
#include "cameracalls.h"
#include "linearmotor.h"
#include "logcategories.h"
#include "ramanspectrometerdevice.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_renderer.h>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QOpenGLWidget>

SpectrumAcquisitionWindow::SpectrumAcquisitionWindow(RamanSpectrometerDevice *device, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DialogSpek)
    , device(device)
    , camera(device->spectralCamera())
    , curve(QString())
    , geometryRestore(this, QStringLiteral("OrvexDialogSpecAcquisition"))
{
    setWindowFlags(windowFlags() | Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    // Before anything measures the window: its minimum size is right before
    // it is first shown, and a window opened beside keeps room for it.
    const QFontMetrics metrics(ui->analysisResultLabel->font());
    // Sized as twenty-two M characters in the label's own font, so result texts of changing length
    // do not change the layout.
    ui->analysisResultLabel->setFixedWidth(metrics.boundingRect(QString(22, QLatin1Char('M'))).width());

    if (auto *canvas = qobject_cast<QwtPlotCanvas *>(ui->qwtPlot->canvas()))
        canvas->setFrameStyle(QFrame::NoFrame);
    ui->qwtPlot->setCanvasBackground(Qt::white);

    connect(ui->ButtSetRegion, &QPushButton::clicked, this, &SpectrumAcquisitionWindow::onSetROI);
    connect(ui->ButtResetRegion, &QPushButton::clicked, this, &SpectrumAcquisitionWindow::onResetROI);
    connect(ui->cBoxMouseSelect, &QCheckBox::toggled, this, &SpectrumAcquisitionWindow::onMouseSelect);

    const QRect current = camera->roi();
    ui->sBoxROIy->setValue(current.height());
    ui->sBoxStarty->setValue(current.top());

    scene = new QGraphicsScene(this);
    // The scene holds one pixmap, replaced with each frame, so keeping an index would only cost
    // time.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    // Mouse presses on the scene reach eventFilter, which turns them into row picks.
    scene->installEventFilter(this);
    ui->gv_img->setScene(scene);
    ui->gv_img->setViewport(new QOpenGLWidget(this));

    move(340, 10);
    // roi starts as the whole sensor, whatever band the camera reads now.
    roi = fullSensor();
    // Proportions, not pixels: nearly all the room goes to the second pane and the first shrinks
    // toward its minimum.
    ui->leftRightSplitter->setSizes({1, 8000});
    ui->splitter->setSizes({8000, 1});
    ui->roiControlsGroup->hide();

    // Set before roiTimer is connected below, so showing the stored band here does not post it to
    // the camera.
    const QRect stored = camera->loadStoredROI();
    ui->sBoxStarty->setValue(stored.top());
    ui->sBoxROIy->setValue(stored.height());

    roiTimer.setInterval(250);
    roiTimer.setSingleShot(true);
    connect(&roiTimer, &QTimer::timeout, this, &SpectrumAcquisitionWindow::onSetROI);
    // Each edit restarts the single-shot timer, so edits less than 250 ms apart post the band
    // once.
    const auto restartTimer = [this] { roiTimer.start(); };
    connect(ui->sBoxStarty, QOverload<int>::of(&QSpinBox::valueChanged), this, restartTimer);
    connect(ui->sBoxROIy, QOverload<int>::of(&QSpinBox::valueChanged), this, restartTimer);

    connect(device->calibrationLampMotor(), &LinearMotor::positionChanged, this, [this](bool on) {
        ui->labelCalibrationInfo->setText(on ? QCoreApplication::translate("DialogSpek", "Kalibrationsmodus")
                                                 : QCoreApplication::translate("DialogSpek", "Normalbetrieb"));
    });
    // Applied once now, then on every state the device reaches.
    followMode(device->currentMode());
    connect(device, &RamanSpectrometerDevice::stateReached, this, &SpectrumAcquisitionWindow::followMode);
}

SpectrumAcquisitionWindow::~SpectrumAcquisitionWindow()
{
    delete ui;
}

QRect SpectrumAcquisitionWindow::fullSensor() const
{
    return QRect(QPoint(0, 0), camera->sensorSize());
}

void SpectrumAcquisitionWindow::followMode(int mode)
{
    // Preview spectra alone are averaged.
    ui->groupBoxCumulate->setEnabled(mode == RamanSpectrometerDevice::ModePreview
                                     || mode == RamanSpectrometerDevice::ModePreviewActive);
}

void SpectrumAcquisitionWindow::setROI(const QRect &region)
{
    roi = region;
}

QImage SpectrumAcquisitionWindow::spectrumPlotImage() const
{
    QImage image(2048, 1152, QImage::Format_RGB16);
    // 8000 dots per metre is about 203 dots per inch.
    image.setDotsPerMeterX(8000);
    image.setDotsPerMeterY(8000);
    image.fill(Qt::white);
    QwtPlotRenderer().renderTo(ui->qwtPlot, image);
    return image;
}

void SpectrumAcquisitionWindow::displaySpectrum(RamanData<Wavenumbers> spectrum)
{
    // Attaching the same curve item again leaves the plot with one curve; its new samples replace
    // the last spectrum's.
    curve.setSamples(spectrum.x, spectrum.y);
    curve.setPen(QColor(QStringLiteral("#1f77b4")), 0, Qt::SolidLine);
    curve.setRenderHint(QwtPlotItem::RenderAntialiased, true);
    curve.attach(ui->qwtPlot);
    // The axis runs from the first sample's wavenumber to the last's, in the order given; an empty
    // spectrum keeps the previous scale.
    if (!spectrum.x.isEmpty())
        ui->qwtPlot->setAxisScale(QwtPlot::xBottom, spectrum.x.first(), spectrum.x.last());
    ui->qwtPlot->replot();
}

void SpectrumAcquisitionWindow::showRawCCDImage(QImage image)
{
    showSensorPicture(image, image.size());
}

QSize SpectrumAcquisitionWindow::sensorPictureSize() const
{
    // In device pixels: with a ratio of 2, an 800 x 300 viewport asks for 1600 x 600.
    return ui->gv_img->viewport()->size() * ui->gv_img->viewport()->devicePixelRatioF();
}

void SpectrumAcquisitionWindow::showSensorPicture(const QImage &picture, const QSize &frameSize)
{
    // Clearing deletes the previous pixmap item; resetting the transform lets fitInView start from
    // identity.
    scene->clear();
    ui->gv_img->resetTransform();
    QGraphicsPixmapItem *item = scene->addPixmap(QPixmap::fromImage(picture));
    if (!picture.isNull())
        item->setTransform(QTransform::fromScale(double(frameSize.width()) / picture.width(),
                                                 double(frameSize.height()) / picture.height()));
    // The scene shows this frame only, also when it is smaller than the last.
    scene->setSceneRect(item->sceneBoundingRect());
    // IgnoreAspectRatio stretches the frame over the whole view, so a thin band of rows still
    // fills it.
    ui->gv_img->fitInView(item, Qt::IgnoreAspectRatio);
    ui->gv_img->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

bool SpectrumAcquisitionWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != scene || event->type() != QEvent::GraphicsSceneMousePress)
        return QWidget::eventFilter(watched, event);
    // The scene y is truncated toward zero to a frame row; returning true keeps the press from
    // reaching the scene.
    pickRow(int(static_cast<QGraphicsSceneMouseEvent *>(event)->scenePos().y()));
    return true;
}

void SpectrumAcquisitionWindow::pickRow(int frameRow)
{
    // The picture shows the frame of the camera's current band.
    const int row = frameRow + camera->roi().top();
    // The first click stores the top row and waits; the second sets the height. Example: frame row
    // 100 in a band starting at 500 is sensor row 600.
    if (clickCount == 0) {
        selection.moveTop(row);
        ui->sBoxStarty->setValue(row);
        clickCount = 1;
        qCDebug(lcUiGeneral) << "ROI soft first click " << roi.top();
        qCDebug(lcUiGeneral) << "ROI first click: y_low selected " << row;
        return;
    }
    // The distance is rounded away from zero to an even number: from 600, a click at 607 gives 7,
    // made 8; one at 593 gives -7, made -8.
    int distance = row - ui->sBoxStarty->value();
    if (distance % 2 != 0)
        distance += distance > 0 ? 1 : -1;
    int lastRow = row;
    // A second click above the first becomes the top and the first click's row the last row, so
    // the height is the distance's size.
    if (distance < 0) {
        lastRow = ui->sBoxStarty->value();
        selection.moveTop(row);
        ui->sBoxStarty->setValue(row);
    }
    selection.setHeight(qAbs(distance));
    qCDebug(lcUiGeneral) << "ROI seconed click " << selection.top() << selection.height();
    qCDebug(lcUiGeneral) << "ROI soft second click " << camera->roi() << lastRow;
    // The next click starts a new selection.
    clickCount = 0;
    ui->sBoxEndy->setValue(lastRow);
    // A changed value here starts roiTimer, which posts the band through onSetROI.
    ui->sBoxROIy->setValue(selection.height());
    roi = selection;
}

void SpectrumAcquisitionWindow::onSetROI()
{
    // Always the full sensor width; only rows are chosen.
    const QRect region(0, ui->sBoxStarty->value(), fullSensor().width(), ui->sBoxROIy->value());
    qCInfo(lcUiGeneral) << "ROI set to" << region;
    // Example: on a sensor 3520 rows high, top 3000 with height 600 ends at 3600 and is refused.
    if (region.top() + region.height() > fullSensor().height()) {
        qCWarning(lcUiGeneral) << "starty height out of range";
        return;
    }
    qCDebug(lcUiGeneral) << "on SetROI calling ROI with" << region;
    ui->sBoxStarty->setValue(region.top());
    ui->sBoxROIy->setValue(region.height());
    postCameraRegion(camera, region);
}

void SpectrumAcquisitionWindow::onResetROI()
{
    const QRect full = fullSensor();
    qCDebug(lcUiGeneral) << "Resetting  ROI with" << full;
    // Drops a selection left after its first click.
    clickCount = 0;
    postCameraRegion(camera, full);
    roi = full;
    // Changed values start roiTimer, whose onSetROI builds the same full region from them.
    ui->sBoxStarty->setValue(0);
    ui->sBoxEndy->setValue(full.height());
    ui->sBoxROIx->setValue(full.width());
    ui->sBoxROIy->setValue(full.height());
}

void SpectrumAcquisitionWindow::onMouseSelect()
{
    qCDebug(lcUiGeneral) << "onMouseSelect";
    if (ui->cBoxMouseSelect->isChecked()) {
        // Room for choosing rows by mouse; unchecked, the picture shrinks back to a strip.
        ui->gv_img->setMaximumHeight(800);
        ui->splitter->setSizes({250, 400});
    } else {
        ui->gv_img->setMaximumHeight(150);
    }
}

void SpectrumAcquisitionWindow::closeEvent(QCloseEvent *event)
{
    // A busy device keeps the window open, and dialogClosed is emitted only when the close goes
    // through.
    if (device->isBusy()) {
        event->ignore();
        return;
    }
    emit dialogClosed();
    event->accept();
}
