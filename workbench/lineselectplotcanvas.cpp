/*
 * Keeps a cursor marker that follows the mouse over the plot and a list of placed line markers
 * that the canvas owns. Mouse moves turn pixels into plot coordinates and pass them to
 * updateCrosshair. A left release calls placeLine, which hands the current cursor over to the list
 * and makes a fresh hidden cursor with the same snap mode. A right release deletes the line
 * nearest in pixels. The cursor is created lazily by ensureCursor, so each method that touches it
 * first calls that or checks for null. A drop of exactly one URL is passed on as a local path.
 */
#include "lineselectplotcanvas.h"

#include "logcategories.h"

#include <qwt_plot.h>

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <cmath>
#include <limits>

LineSelectPlotCanvas::LineSelectPlotCanvas(QwtPlot *plot)
    : QwtPlotCanvas(plot)
    , plot(plot)
{
    // Without this, dragEnterEvent and dropEvent are never called.
    setAcceptDrops(true);
}

LineSelectPlotCanvas::~LineSelectPlotCanvas()
{
    qDeleteAll(lines);
}

QVector<SpectrumLineMarker *> LineSelectPlotCanvas::lineMarkers() const
{
    // Only the pointer list is returned; the markers stay owned here and die in clearLines,
    // removeNearestLine or the destructor.
    return lines;
}

SpectrumLineMarker *LineSelectPlotCanvas::ensureCursor()
{
    // After clearLines the cursor is null, so the next call recreates it with the last stored
    // render and snap mode.
    if (!cursor) {
        cursor = new SpectrumLineMarker(plot, renderMode);
        cursor->setSnapMode(snapMode);
    }
    return cursor;
}

void LineSelectPlotCanvas::setCursorEnabled(bool enabled)
{
    // Mouse tracking makes mouseMoveEvent arrive without a pressed button, so the cursor follows
    // the pointer only while enabled.
    setAttribute(Qt::WA_MouseTracking, enabled);
    cursorEnabled = enabled;
    ensureCursor();
    if (enabled) {
        cursor->setPosition(QPointF(0.0, 0.0));
        cursor->show();
    } else {
        cursor->hide();
    }
}

void LineSelectPlotCanvas::placeLine()
{
    // Without a cursor on the curve (none yet, or no curve) there is nothing to place.
    if (!cursor || !std::isfinite(cursor->xValue()))
        return;
    const double x = cursor->xValue();
    for (const SpectrumLineMarker *line : qAsConst(lines)) {
        if (qFuzzyCompare(line->xValue(), x)) {
            qCInfo(lcUiGeneral) << "line exists already, not duplicating it";
            return;
        }
    }
    // The cursor object itself becomes the placed line, and the list takes ownership of it.
    lines.append(cursor);
    cursor->markPlaced();
    const SpectrumLineMarker::SnapMode mode = cursor->snapMode();
    // The replacement takes the old cursor's current mode, which placeLineAt may have switched off
    // for the moment, and not the stored snapMode.
    cursor = new SpectrumLineMarker(plot, renderMode);
    cursor->setSnapMode(mode);
    cursor->hide();
    // The new cursor starts hidden at the x of the line just placed.
    cursor->setPosition(QPointF(lines.last()->xValue(), 0.0));
    emit linesChanged();
}

void LineSelectPlotCanvas::placeLineAt(double wavenumber)
{
    const SpectrumLineMarker::SnapMode mode = ensureCursor()->snapMode();
    // Switched off so the line lands exactly at the given wavenumber, for example at 1085.0,
    // rather than at a snapped position.
    cursor->setSnapMode(SpectrumLineMarker::NoSnapping);
    cursor->setPosition(QPointF(wavenumber, 0.0));
    cursor->show();
    placeLine();
    // After a successful placement, cursor is the new marker, which inherited NoSnapping; if
    // nothing was placed, it is still the old one. Either way the saved mode is restored.
    cursor->setSnapMode(mode);
}

void LineSelectPlotCanvas::clearLines()
{
    qDeleteAll(lines);
    lines.clear();
    emit linesChanged();
    delete cursor;
    cursor = nullptr;
    update();
}

void LineSelectPlotCanvas::setSnapMode(SpectrumLineMarker::SnapMode mode)
{
    snapMode = mode;
    ensureCursor()->setSnapMode(mode);
}

void LineSelectPlotCanvas::updateCrosshair(QPointF point, bool state, bool moveLabel)
{
    ensureCursor();
    if (!state) {
        cursor->hide();
        return;
    }
    // While the left button is held in vertical-line mode, a move drags the cursor's label instead
    // of moving the cursor.
    if (moveLabel && renderMode == SpectrumLineMarker::VerticalLine)
        cursor->dragLabel(point);
    else
        cursor->setPosition(point);
    cursor->show();
}

void LineSelectPlotCanvas::updateCrosshair(QPointF point, bool state)
{
    updateCrosshair(point, state, false);
}

void LineSelectPlotCanvas::setLineRenderMode(SpectrumLineMarker::LineRenderMode newMode)
{
    renderMode = newMode;
}

void LineSelectPlotCanvas::latchLinesToNewYValues()
{
    for (SpectrumLineMarker *line : qAsConst(lines))
        line->latchToCurve();
}

void LineSelectPlotCanvas::removeNearestLine(int pixelX)
{
    int nearest = -1;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < lines.size(); ++i) {
        // Distances are measured in pixels. With lines at pixels 100 and 160 and a click at 140,
        // the distances are 40 and 20, so the second line goes. On a tie the first line wins
        // because the comparison is strict.
        const double distance = std::abs(plot->transform(QwtPlot::xBottom, lines[i]->xValue()) - pixelX);
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    if (nearest >= 0)
        delete lines.takeAt(nearest);
}

void LineSelectPlotCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (!cursorEnabled)
        return;
    if (e->button() == Qt::LeftButton) {
        placeLine();
    } else if (e->button() == Qt::RightButton) {
        removeNearestLine(e->pos().x());
        // Emitted even when there was no line to remove.
        emit linesChanged();
    }
    QwtPlotCanvas::mouseReleaseEvent(e);
}

void LineSelectPlotCanvas::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF point(plot->invTransform(QwtPlot::xBottom, e->pos().x()),
                        plot->invTransform(QwtPlot::yLeft, e->pos().y()));
    updateCrosshair(point, cursorEnabled, e->buttons().testFlag(Qt::LeftButton));
    QwtPlotCanvas::mouseMoveEvent(e);
}

void LineSelectPlotCanvas::leaveEvent(QEvent *e)
{
    if (cursor)
        cursor->hide();
    QwtPlotCanvas::leaveEvent(e);
}

void LineSelectPlotCanvas::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void LineSelectPlotCanvas::dragMoveEvent(QDragMoveEvent *e)
{
    e->accept();
}

void LineSelectPlotCanvas::dropEvent(QDropEvent *e)
{
    const QMimeData *data = e->mimeData();
    // Anything but exactly one URL is refused. A URL that is not a local file gives an empty path.
    if (!data->hasUrls() || data->urls().size() != 1) {
        e->ignore();
        return;
    }
    emit fileDroppedOnWidget(data->urls().first().toLocalFile());
    e->acceptProposedAction();
}
