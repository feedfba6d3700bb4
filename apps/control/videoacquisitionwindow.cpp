/*
 * Shows each video frame in a graphics view with an optional crosshair and micron scale drawn as
 * scene items, keeps the objective buttons in step with the revolver, and turns the laser box into
 * requests for a filter density. The frame and the objective it was taken at are kept together in
 * shown, so the scale belongs to the frame rather than to the revolver's present position. Overlay
 * boxes are restored from QSettings and written back through the overlaySettings table. Objective
 * buttons are chosen by each objective's button key in the hardware description and are disabled
 * while the device is busy.
 */
#include "videoacquisitionwindow.h"
#include "ui_videoacquisitionwindow.h"

#include "filterwheelmotor.h"
#include "hardwaredescription.h"
#include "logcategories.h"
#include "objectiverevolver.h"
#include "pendingmotion.h"
#include "ramanspectrometerdevice.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QOpenGLWidget>
#include <QPainter>
#include <QSettings>
#include <QSignalBlocker>

namespace {

// Pairs each overlay box's object name with its settings key; findChild looks the boxes up by
// these names.
const struct
{
    const char *box;
    const char *key;
} overlaySettings[] = {
    {"cBoxCrossHair", "dialogimaging/ShowCrosshair"},
    {"cBoxWithCrosshair", "dialogimaging/SaveImageWithCrosshair"},
    {"cBoxMicronScale", "dialogimaging/ShowMicronscale"},
    {"cBoxWithMicronScale", "dialogimaging/SaveImageWithMicronScale"},
};

// The laser box asks for these densities: the laser on the sample behind
// the weakest blocking filter, or off.
constexpr int laserOnDensity = 3;
constexpr int laserOffDensity = 100;

QPen overlayPen(const QColor &color, int width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

VideoAcquisitionWindow::VideoAcquisitionWindow(RamanSpectrometerDevice *device, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Dialogbg)
    , device(device)
    , geometryRestore(this, QStringLiteral("OrvexVideoAcquisitionWindow"))
{
    setWindowFlags(windowFlags() | Qt::Window);
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Scene coordinates are the frame's pixels.
    auto *scene = new QGraphicsScene(ui->gv_bgcam);
    // A handful of items, all replaced with every frame: no index to keep up.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    ui->gv_bgcam->setScene(scene);
    ui->gv_bgcam->setViewport(new QOpenGLWidget(this));

    // Queued: the sizes are computed on a later turn of the event loop, not from the width the
    // window has while being constructed.
    QMetaObject::invokeMethod(this, &VideoAcquisitionWindow::setupSplitterSizes, Qt::QueuedConnection);

    connect(device, &RamanSpectrometerDevice::busyStateChanged, this, &VideoAcquisitionWindow::deviceBusyChanged);
    connect(device, &RamanSpectrometerDevice::stateReached, this,
            [this](RamanSpectrometerDevice::OperationMode mode) {
                // Checking a laser box that was unchecked emits laserStateChangeRequested through
                // the handler connected below.
                if (mode != RamanSpectrometerDevice::ModeVideoColor)
                    return;
                ui->cBoxHighImageQuality->setChecked(false);
                ui->cBoxEnableLaser->setChecked(true);
            });

    const QSettings settings;
    // Restored before the toggled handlers are connected, so restoring writes nothing back.
    for (const auto &overlay : overlaySettings)
        findChild<QCheckBox *>(QLatin1String(overlay.box))
            ->setChecked(settings.value(QLatin1String(overlay.key), false).toBool());

    // Only objectives with a name and a known button key get an enabled, connected button.
    for (int index = 0; index < device->hardwareDescription().objectiveCount(); ++index) {
        QToolButton *button = buttonForObjective(index);
        if (!button)
            continue;
        button->setEnabled(true);
        connect(button, &QToolButton::clicked, this, [this, button, index] {
            // Emitted before the move starts, while the frame shown still comes from the previous
            // objective.
            if (button == ui->ButtRaman50x)
                emit overviewImageCandidateAvailable();
            changeObjective(index);
        });
    }

    for (const auto &overlay : overlaySettings) {
        QCheckBox *box = findChild<QCheckBox *>(QLatin1String(overlay.box));
        const QString key = QLatin1String(overlay.key);
        // Stored as an int, 2 when checked, which toBool reads back as true.
        connect(box, &QCheckBox::toggled, this, [box, key] { QSettings().setValue(key, int(box->checkState())); });
    }
    connect(ui->cBoxEnableLaser, &QCheckBox::toggled, this, [this](bool checked) {
        // Emitted on every toggle; showLaserState blocks the box's signals, so showing the wheel's
        // state requests nothing.
        emit laserStateChangeRequested(checked ? laserOnDensity : laserOffDensity, true);
    });
    connect(device, &RamanSpectrometerDevice::beamReportChanged, this, &VideoAcquisitionWindow::showLaserState);

    // Proportions until the queued setupSplitterSizes replaces them.
    ui->splitter->setSizes({100, 600});
    // Also the service dialog's Init, steps and synchronisation move it.
    connect(device->objectiveRevolver(), &ObjectiveRevolver::currentObjectiveChanged, this,
            &VideoAcquisitionWindow::markObjectiveActive);
    markObjectiveActive(device->objectiveRevolver()->currentObjective());
}

VideoAcquisitionWindow::~VideoAcquisitionWindow()
{
    delete ui;
}

void VideoAcquisitionWindow::setupSplitterSizes()
{
    // The controls keep their preferred width, the view the rest: a 1200-wide window with a
    // 300-wide hint gives 300 and 900.
    const int left = ui->groupBox->sizeHint().width();
    ui->splitter->setSizes({left, width() - left});
}

void VideoAcquisitionWindow::setImage(const QImage &frame, int objective)
{
    // The objective is looked up now, so a later revolver move does not change the scale drawn for
    // this frame; a negative index gives an empty ObjectiveInfo and no scale.
    shown = {frame, objectiveAt(objective)};
    QGraphicsScene *scene = ui->gv_bgcam->scene();
    // Deletes the last frame and its overlay items.
    scene->clear();
    ui->gv_bgcam->resetTransform();
    QGraphicsPixmapItem *item = scene->addPixmap(QPixmap::fromImage(frame));
    scene->setSceneRect(item->boundingRect());
    ui->gv_bgcam->fitInView(item, Qt::KeepAspectRatio);
    if (ui->cBoxCrossHair->isChecked())
        drawCrosshair(frame.width(), frame.height());
    if (ui->cBoxMicronScale->isChecked())
        drawMicronScale(shown.objective, frame.width(), frame.height());
    emit imageChanged();
}

void VideoAcquisitionWindow::clearImage()
{
    shown = VideoPicture();
    ui->gv_bgcam->scene()->clear();
    emit imageChanged();
}

void VideoAcquisitionWindow::drawCrosshair(int width, int height)
{
    QGraphicsScene *scene = ui->gv_bgcam->scene();
    const int cx = width / 2;
    const int cy = height / 2;
    // Both circles are centred in frame pixels: on a 1920 x 1080 frame at (960, 540), the outer
    // square spanning 760 to 1160 across and 340 to 740 down.
    scene->addEllipse(cx - 75, cy - 75, 150, 150, overlayPen(Qt::green, 3), Qt::NoBrush);
    // Only the outer square is kept: it holds the inner circle too, and imageWithOverlays copies
    // that region.
    crosshairRect = QRectF(cx - 200, cy - 200, 400, 400);
    scene->addEllipse(crosshairRect, overlayPen(Qt::green, 2), Qt::NoBrush);
}

// The scale of the objective the frame was taken at; none when that is unknown.
void VideoAcquisitionWindow::drawMicronScale(const ObjectiveInfo &objective, int width, int height)
{
    QGraphicsScene *scene = ui->gv_bgcam->scene();
    if (!objective.hasName()) {
        // A null rect tells imageWithOverlays there is no scale to copy.
        micronScaleRect = QRectF();
        return;
    }
    const int length = objective.scaleLengthPixels();
    const QString text = objective.scaleLengthText();
    // The bar ends 70 pixels from the right and 70 above the bottom, on a white box 20 pixels
    // wider each side: width 1920 with a 200-pixel bar gives 1650 to 1850, and a box from 1630,
    // 240 wide.
    const int x0 = width - length - 70;

    micronScaleRect = QRectF(x0 - 20, height - 110, length + 40, 50);
    scene->addRect(micronScaleRect, QPen(QBrush(Qt::white), 3), QBrush(Qt::white));
    scene->addLine(x0, height - 70, x0 + length, height - 70, overlayPen(Qt::black, 3));

    QFont font;
    font.setWeight(QFont::Bold);
    font.setPointSize(16);
    // Centred over the bar by the text's advance in this font, its top at the box's top.
    const int advance = QFontMetrics(font).horizontalAdvance(text);
    QGraphicsSimpleTextItem *label = scene->addSimpleText(text, font);
    label->setPos(x0 + length / 2 - advance / 2, height - 110);
}

QImage VideoAcquisitionWindow::currentImage() const
{
    return shown.image;
}

QImage VideoAcquisitionWindow::imageWithOverlays(int mask) const
{
    // QImage shares its data until written, so painting on copy leaves shown.image as it is.
    QImage copy = shown.image;
    if (copy.isNull())
        return copy;
    QPainter painter(&copy);
    QGraphicsScene *scene = ui->gv_bgcam->scene();
    const auto renderRegion = [&](const QRectF &region) {
        // Scene coordinates are frame pixels, so each region lands on the same pixels of the
        // image.
        if (!region.isNull())
            scene->render(&painter, region, region, Qt::KeepAspectRatio);
    };
    // mask is compared whole: the crosshair, the scale or both; any other value adds nothing.
    if (mask == OverlayCrosshair || mask == (OverlayCrosshair | OverlayMicronScale))
        renderRegion(crosshairRect);
    if (mask == OverlayMicronScale || mask == (OverlayCrosshair | OverlayMicronScale))
        renderRegion(micronScaleRect);
    return copy;
}

ObjectiveInfo VideoAcquisitionWindow::objectiveAt(int index) const
{
    return index < 0 ? ObjectiveInfo() : device->hardwareDescription().objective(index);
}

QToolButton *VideoAcquisitionWindow::buttonForObjective(int index) const
{
    const ObjectiveInfo objective = objectiveAt(index);
    if (!objective.hasName())
        return nullptr;
    // The description's key chooses the form's button; an unknown key gives none.
    const QString key = objective.button();
    if (key == QLatin1String("wide"))
        return ui->ButtOverview;
    if (key == QLatin1String("low"))
        return ui->Butt40mm;
    if (key == QLatin1String("med"))
        return ui->Butt25mm;
    if (key == QLatin1String("high"))
        return ui->ButtRaman50x;
    return nullptr;
}

bool VideoAcquisitionWindow::changeObjective(int target)
{
    ObjectiveRevolver *revolver = device->objectiveRevolver();
    const int current = revolver->currentObjective();
    qCDebug(lcHwMotors) << "moving from" << current << "to" << target;
    // Already there: nothing moves and no completion is connected.
    if (target == current)
        return false;
    // The second argument is true when the target index is higher than the current one.
    PendingMotion *motion = revolver->moveToObjective(target, current < target);
    // Each move brings its own PendingMotion; its completion reads back where the revolver ended.
    connect(motion, &PendingMotion::completed, this, &VideoAcquisitionWindow::objectiveChangeCompleted);
    return true;
}

void VideoAcquisitionWindow::objectiveChangeCompleted(bool success)
{
    qCDebug(lcHwMotors) << "choose magnification completed, success:" << success;
    // A failed change leaves the revolver at the objective it reached.
    markObjectiveActive(device->objectiveRevolver()->currentObjective());
}

void VideoAcquisitionWindow::showLaserState()
{
    const FilterWheelMotor *wheel = device->filterWheel();
    const double density = wheel->densityInBeam();
    // While the wheel moves or reports a negative density, the box keeps its state.
    if (wheel->isMoving() || density < 0)
        return;
    const QSignalBlocker silent(ui->cBoxEnableLaser);
    // Any density below 100 counts as laser on, e.g. 3 checks the box.
    ui->cBoxEnableLaser->setChecked(density < laserOffDensity);
}

void VideoAcquisitionWindow::markObjectiveActive(int index)
{
    qCDebug(lcHwState) << "marking objective as active:" << device->objectiveRevolver()->currentObjective();
    QToolButton *button = buttonForObjective(index);
    // A button that cannot be checked, or none at all, clears the three magnification buttons.
    if (button && button->isCheckable()) {
        button->setChecked(true);
    } else {
        // No checked button names an objective out of the beam.
        for (QToolButton *magnification : {ui->Butt40mm, ui->Butt25mm, ui->ButtRaman50x}) {
            // An auto-exclusive button cannot be unchecked while it is the checked one in its
            // group, so exclusivity is lifted around the uncheck.
            magnification->setAutoExclusive(false);
            magnification->setChecked(false);
            magnification->setAutoExclusive(true);
        }
    }
    // An objective out of range or without a name shows an empty name.
    ui->tLabelDisplayObjective->setText(objectiveAt(index).name());
}

void VideoAcquisitionWindow::deviceBusyChanged(bool busy)
{
    // The same buttons the constructor connected follow the busy state.
    for (int index = 0; index < device->hardwareDescription().objectiveCount(); ++index)
        if (QToolButton *button = buttonForObjective(index))
            button->setEnabled(!busy);
}

void VideoAcquisitionWindow::closeEvent(QCloseEvent *event)
{
    // A busy device keeps the window open and dialogClosed unsent.
    if (device->isBusy()) {
        event->ignore();
        return;
    }
    event->accept();
    emit dialogClosed();
}
