/*
 * Provides curve samples on the common grid, a Gaussian band shape and a way to attach such
 * samples to a Qwt plot as a curve.
 */
#include "plotfixtures.h"

#include "ramandata.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <cmath>

CurveSamples sampleOnGrid(double first, double last, const std::function<double(double)> &f)
{
    CurveSamples samples;
    // Starts at the grid point nearest first and steps by commonGridBinWidth while x stays within
    // last, with 1e-9 slack so a last on the grid is included.
    for (int k = int(std::lround(first / commonGridBinWidth)); k * commonGridBinWidth <= last + 1e-9; ++k) {
        const double x = k * commonGridBinWidth;
        samples.x.append(x);
        samples.y.append(f(x));
    }
    return samples;
}

double gaussianBand(double x, double centre, double height, double halfWidth, double baseline)
{
    // At a distance of halfWidth from the centre the band has fallen to 1/e of its height.
    const double u = (x - centre) / halfWidth;
    return baseline + height * std::exp(-u * u);
}

QwtPlotCurve *attachCurve(QwtPlot *plot, const CurveSamples &samples)
{
    auto *curve = new QwtPlotCurve;
    curve->setSamples(samples.x, samples.y);
    curve->attach(plot);
    return curve;
}
