#pragma once

#include <QVector>

#include <functional>

class QwtPlot;
class QwtPlotCurve;

// Samples of f on the common 1.25 grid from first to last (inclusive).
struct CurveSamples
{
    QVector<double> x;
    QVector<double> y;
};
CurveSamples sampleOnGrid(double first, double last, const std::function<double(double)> &f);

// Gaussian band of the given height and 1/e half width on a baseline.
double gaussianBand(double x, double centre, double height, double halfWidth, double baseline);

// Attaches a curve holding x/y arrays to the plot and returns it.
QwtPlotCurve *attachCurve(QwtPlot *plot, const CurveSamples &samples);
