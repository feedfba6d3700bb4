#pragma once

#include "geometryrestore.h"
#include "videopicture.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

class QToolButton;
class RamanSpectrometerDevice;

namespace Ui {
class Dialogbg;
}

// The live picture of the imaging camera with a crosshair and a micron
// scale drawn over it, the buttons that turn the objective revolver, the
// name of the objective in the beam, the laser switch and the buttons that
// keep the picture.
class VideoAcquisitionWindow : public QWidget
{
    Q_OBJECT

public:
    // Bits of the mask of imageWithOverlays.
    enum Overlay { OverlayCrosshair = 1, OverlayMicronScale = 2 };

    VideoAcquisitionWindow(RamanSpectrometerDevice *device, QWidget *parent = nullptr);
    ~VideoAcquisitionWindow() override;

    // Opens clear of the windows given, the first one given wherever the
    // screen has room, the later ones where it has room for them too.
    void openBeside(const QWidget *window) { geometryRestore.keepClearOf(window); }
    // Shows the frame, taken at the objective of that index (-1: unknown),
    // with the overlays that are switched on.
    void setImage(const QImage &frame, int objective);
    // Shows no picture until the next frame.
    void clearImage();
    QImage currentImage() const;
    // The picture shown, with the objective it was taken at.
    const VideoPicture &picture() const { return shown; }
    // The last frame with the regions of the overlays asked for, as shown.
    QImage imageWithOverlays(int mask) const;

    // False, doing nothing, when the target is in the beam already.
    bool changeObjective(int target);
    void markObjectiveActive(int index);
    // The laser box shows whether the filter wheel stands on the filter
    // that switches the laser off; while it turns or is unknown, the box
    // keeps what it shows.
    void showLaserState();
    // The button of an objective, null for an unnamed one or an unknown key.
    QToolButton *buttonForObjective(int index) const;

    Ui::Dialogbg *ui;

signals:
    void dialogClosed();
    void overviewImageCandidateAvailable();
    // The picture shown, which a save may keep, changed.
    void imageChanged();
    void laserStateChangeRequested(int itarget, bool save_substrate);

public slots:
    void setupSplitterSizes();
    void deviceBusyChanged(bool busy);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void objectiveChangeCompleted(bool success);
    void drawCrosshair(int width, int height);
    void drawMicronScale(const ObjectiveInfo &objective, int width, int height);
    // An empty record while the objective is unknown (index -1).
    ObjectiveInfo objectiveAt(int index) const;

    RamanSpectrometerDevice *device;
    VideoPicture shown;
    GeometryRestore geometryRestore;
    QRectF micronScaleRect;
    QRectF crosshairRect;
};
