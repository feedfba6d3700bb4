#pragma once

#include "spectrumlinemarker.h"

#include <qwt_plot_canvas.h>

#include <QVector>

// Plot canvas on which the user marks peak positions: a cursor follows the
// mouse (snapping as set), a left click places a line at the cursor, a right
// click removes the nearest line. One file dropped on it is announced by path.
class LineSelectPlotCanvas : public QwtPlotCanvas
{
    Q_OBJECT

public:
    explicit LineSelectPlotCanvas(QwtPlot *plot);
    ~LineSelectPlotCanvas() override;

    // The placed lines in the order of placing (still owned by the canvas).
    QVector<SpectrumLineMarker *> lineMarkers() const;

signals:
    void linesChanged();
    void fileDroppedOnWidget(QString path);

public slots:
    void setCursorEnabled(bool enabled);
    void placeLine();
    void placeLineAt(double wavenumber);
    void clearLines();
    void setSnapMode(SpectrumLineMarker::SnapMode mode);
    void updateCrosshair(QPointF point, bool state, bool moveLabel);
    void updateCrosshair(QPointF point, bool state);
    void setLineRenderMode(SpectrumLineMarker::LineRenderMode newMode);
    void latchLinesToNewYValues();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    SpectrumLineMarker *ensureCursor();
    void removeNearestLine(int pixelX);

    QwtPlot *plot;
    SpectrumLineMarker *cursor = nullptr;
    bool cursorEnabled = false;
    QVector<SpectrumLineMarker *> lines;
    SpectrumLineMarker::LineRenderMode renderMode = SpectrumLineMarker::VerticalLine;
    // The last mode set; a cursor made anew (after clearLines) snaps this way too.
    SpectrumLineMarker::SnapMode snapMode = SpectrumLineMarker::NoSnapping;
};
