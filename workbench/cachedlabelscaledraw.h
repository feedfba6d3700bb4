#pragma once

#include <qwt_scale_draw.h>

class QwtPlot;

// A scale draw whose tick labels remember their text size and margins per
// font. Qwt measures every label again each time a plot is asked for its
// size hint (nested splitters ask dozens of times), shaping the text anew;
// the labels read and look the same. GUI thread only, like the plot.
class CachedLabelScaleDraw : public QwtScaleDraw
{
public:
    CachedLabelScaleDraw();

    QwtText label(double value) const override;
};

// Gives each axis of `plot` a CachedLabelScaleDraw.
void useCachedLabelScaleDraws(QwtPlot *plot);
