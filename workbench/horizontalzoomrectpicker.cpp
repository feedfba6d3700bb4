/*
 * Lets the user drag an x range on a Qwt plot canvas and shows it as a full-height band. The
 * drag-rect state machine yields a press point and a release point. drawRubberBand and trackerText
 * read these through selection(), and selectedXRange maps them to plot units with the left one
 * first.
 */
#include "horizontalzoomrectpicker.h"

#include <qwt_picker_machine.h>
#include <qwt_plot.h>

#include <QPainter>
#include <QPainterPath>

HorizontalZoomRectPicker::HorizontalZoomRectPicker(QWidget *canvas)
    : QwtPlotPicker(canvas)
{
    setStateMachine(new QwtPickerDragRectMachine);
    setTrackerMode(QwtPicker::ActiveOnly);
    setRubberBand(QwtPicker::RectRubberBand);
}

void HorizontalZoomRectPicker::drawRubberBand(QPainter *painter) const
{
    const QPolygon points = selection();
    if (points.size() != 2)
        return;
    // The band runs from plot()->height() to y 0 whatever the vertical drag. normalized() gives a
    // right-to-left drag a positive width, so x 300 then 120 gives a band from 120 to 300.
    const QRect band = QRect(QPoint(points.first().x(), plot()->height()), QPoint(points.last().x(), 0)).normalized();
    painter->save();
    // With clipping off, the band and its edge lines are not cut to the painter's clip region.
    painter->setClipping(false);
    painter->fillRect(band, QColor(0x00, 0x7b, 0xff, 0x33));
    painter->setPen(QColor(QStringLiteral("#007bff")));
    painter->drawLine(band.topLeft(), band.bottomLeft());
    painter->drawLine(band.topRight(), band.bottomRight());
    painter->restore();
}

QRegion HorizontalZoomRectPicker::rubberBandMask() const
{
    // The mask is the whole pick area, so the band is visible wherever it is drawn in that area.
    return QRegion(pickArea().boundingRect().toRect());
}

QwtText HorizontalZoomRectPicker::trackerText(const QPoint &) const
{
    if (selection().size() != 2)
        return QwtText();
    const auto [left, right] = selectedXRange();
    return QwtText(QStringLiteral("%1 to %2").arg(QString::number(left, 'f', 1), QString::number(right, 'f', 1)));
}

std::pair<double, double> HorizontalZoomRectPicker::selectedXRange() const
{
    const QPolygon points = selection();
    QPoint left = points.at(0);
    QPoint right = points.at(1);
    // Swapping whole points, not just x values, keeps each invTransform on its own point. A drag
    // from x 300 to 120 returns the plot value at 120 first.
    if (left.x() > right.x())
        std::swap(left, right);
    return {invTransform(left).x(), invTransform(right).x()};
}
