#pragma once

#include <qwt_plot_picker.h>

#include <utility>

// Picker for dragging an x range on a plot canvas: the rubber band is a
// full-height band between the two x positions, the tracker shows the range.
// `selected(QPolygon)` carries the press and release points when the drag ends.
class HorizontalZoomRectPicker : public QwtPlotPicker
{
    Q_OBJECT

public:
    explicit HorizontalZoomRectPicker(QWidget *canvas);

    void drawRubberBand(QPainter *painter) const override;
    QRegion rubberBandMask() const override;
    QwtText trackerText(const QPoint &position) const override;

private:
    // The selection's two x values in plot units, smaller first.
    std::pair<double, double> selectedXRange() const;
};
