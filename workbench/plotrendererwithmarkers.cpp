/*
 * Renders the canvas as QwtPlotRenderer does, then paints each marker over it with a font sized
 * for the target device.
 */
#include "plotrendererwithmarkers.h"

#include "spectrumlinemarker.h"

#include <QPainter>
#include <QPaintDevice>

PlotRendererWithMarkers::PlotRendererWithMarkers(QVector<SpectrumLineMarker *> markers, QObject *parent)
    : QwtPlotRenderer(parent)
    , markers(std::move(markers))
{
}

void PlotRendererWithMarkers::renderCanvas(const QwtPlot *plot, QPainter *painter, const QRectF &canvasRect,
                                           const QwtScaleMap *maps) const
{
    QwtPlotRenderer::renderCanvas(plot, painter, canvasRect, maps);
    // This is 1.5 mm in pixels: 96 dpi gives 96 / 25.4 × 1.5 ≈ 5.7, truncated to 5.
    const int labelPixelSize = int(painter->device()->logicalDpiX() / 25.4 * 1.5);
    for (SpectrumLineMarker *marker : markers) {
        painter->save();
        QFont font = painter->font();
        font.setPixelSize(labelPixelSize);
        painter->setFont(font);
        marker->draw(painter, maps);
        painter->restore();
    }
}
