#pragma once

#include <qwt_widget_overlay.h>

#include "fonttextkey.h"

#include <QPointF>
#include <QRect>
#include <QVector>

class QFont;
class QFontMetrics;
class QwtPlot;
class QwtPointArrayData;
class QwtScaleMap;

// Index of the first element of the ascending vector that is not less than v,
// or -1 when there is none.
int lowerBoundIndex(const QVector<double> &values, double v);

// Label boxes moved so that each lies inside bounds and none overlaps
// another: first into bounds, then, from left to right, each to the right of
// the boxes on its left that it overlaps, then, from right to left, back
// inside bounds and to the left of the boxes on its right that it overlaps.
// Boxes that do not fit side by side into bounds may still overlap.
QVector<QRect> arrangeLabels(QVector<QRect> labels, const QRect &bounds);

// Pixels by which the label of a four-digit position in metrics' font
// reaches above its point.
int labelExtent(const QFontMetrics &metrics);

// How often the markers have measured a label's text, for tests.
int measuredLabelTexts();

// One marked x position of the spectrum in a plot: the cursor that follows
// the mouse or a placed peak line. Works on the plot's first curve (x/y
// arrays, x ascending) and may snap to a parabola-refined extremum near the
// requested x. Lives as a transparent overlay on the plot's canvas.
class SpectrumLineMarker : public QwtWidgetOverlay
{
    Q_OBJECT

public:
    enum SnapMode { SnapToMaximum = 0, SnapToMinimum = 1, NoSnapping = 2 };
    Q_ENUM(SnapMode)
    enum LineRenderMode { VerticalLine = 0, PointMarker = 1 };
    Q_ENUM(LineRenderMode)

    SpectrumLineMarker(QwtPlot *plot, LineRenderMode mode);

    void setPosition(QPointF point);
    void setSnapMode(SnapMode mode);
    SnapMode snapMode() const;
    // Turns the cursor into a placed line for good.
    void markPlaced();
    // Re-reads the curve's y at the requested x after the y values changed.
    void latchToCurve();
    // Moves the label by the mouse's height above the requested point.
    void dragLabel(QPointF point);

    double xValue() const;
    // y of the marked point over the curve's largest y; 0 when either is unusable.
    double relativeAmplitude() const;

    // maps null: on the overlay; else the renderer's scale maps by axis id.
    void draw(QPainter *painter, const QwtScaleMap *maps) const;
    // The label's white box as draw paints it with a painter in font: above
    // the point, moved inside the axes' rectangle and, for a placed line,
    // apart from the labels of the other placed lines on the canvas, all of
    // them arranged once for the same boxes. Null when the marker draws nothing.
    QRect labelRect(const QFont &font, const QwtScaleMap *maps) const;
    // The plot's first curve data when it holds x/y arrays, else null.
    const QwtPointArrayData *curveData() const;

protected:
    QRegion maskHint() const override;
    void drawOverlay(QPainter *painter) const override;

private:
    void snapToCurve();
    QPoint toPixel(double x, double y, const QwtScaleMap *maps) const;
    // Measures the label's text in font unless it was measured last.
    void measureText(const QFont &font) const;
    int textStart(const QFont &font) const;
    // The text's rectangle in the frame turned by -90 degrees about the point.
    QRect textRect(const QFont &font) const;
    // The label's white box above the point, before it is moved.
    QRect wantedLabelRect(const QFont &font, const QwtScaleMap *maps) const;

    double snappedY;
    double snappedX;
    double labelOffset;
    bool snapped = false;
    QPointF position;
    QwtPlot *plot;
    SnapMode snapModeValue = NoSnapping;
    qint32 placed = 0;
    LineRenderMode renderMode;
    // The text last measured, its bounding box and the gap before it.
    mutable FontTextKey measured;
    mutable QRect measuredText;
    mutable int measuredGap = 0;
};
