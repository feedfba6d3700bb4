#pragma once

#include <qwt_plot_renderer.h>

#include <QVector>

class SpectrumLineMarker;

// Renders a plot with the given markers painted over its canvas, their
// labels 1.5 mm high on the target device. The markers are borrowed.
class PlotRendererWithMarkers : public QwtPlotRenderer
{
    Q_OBJECT

public:
    PlotRendererWithMarkers(QVector<SpectrumLineMarker *> markers, QObject *parent);

protected:
    void renderCanvas(const QwtPlot *plot, QPainter *painter, const QRectF &canvasRect,
                      const QwtScaleMap *maps) const override;

private:
    QVector<SpectrumLineMarker *> markers;
};
