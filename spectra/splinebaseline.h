#pragma once

#include "ramandata.h"

#include <QVector>

// One piece of a natural cubic spline between the knots x0 and x1:
// a (x - x0)^3 + b (x1 - x)^3 + c (x - x0) + d (x1 - x).
struct SplineSegment
{
    double a;
    double b;
    double c;
    double d;
    double x0;
    double x1;
};

// The natural cubic spline through knots with ascending, distinct x: one
// segment per pair of neighbouring knots. Fewer than two knots, or knot
// vectors of different lengths, give an empty spline.
QVector<SplineSegment> naturalCubicSpline(const QVector<double> &knotX, const QVector<double> &knotY);

// The value of the first segment with x0 <= x < x1; left of the first knot the
// first segment and from the last knot on the last segment extrapolate. An
// empty spline gives 0.
double evaluateSpline(const QVector<SplineSegment> &spline, double x);
// The spline's value at every x of data, in order.
template <XAxisUnit Unit>
QVector<double> evaluateSpline(const QVector<SplineSegment> &spline, const RamanData<Unit> &data);

// Means of x and y over consecutive groups of binSize points; a group is formed
// only while a point follows it, so there are (n - 1) / binSize groups.
template <XAxisUnit Unit>
RamanData<Unit> binnedSpectrum(const RamanData<Unit> &data, int binSize);

// Index behind the rise at the start of a binned spectrum: the first index
// from 1 on (searching the first quarter) where y neither rises nor stays
// within 2.5 % of the range above the minimum.
template <XAxisUnit Unit>
int riseEndIndex(const RamanData<Unit> &binned);

// The splineOrder + 1 initial support points: the minimum of each of
// splineOrder equal segments of the spectrum binned by two, and one point half
// the spectrum's width beyond its right end at the height of the last point.
// Needs a spectrum of more than 8 * splineOrder points.
template <XAxisUnit Unit>
RamanData<Unit> selectSupportPoints(const RamanData<Unit> &data, int splineOrder);

// Natural cubic spline through support points at local minima, evaluated at
// every x. With movePoints, support points move onto places where the spectrum
// drops more than 0.5 % of its maximum below the baseline. A spectrum of at
// most 8 * splineOrder points (or with x and y of different lengths) gets a
// zero baseline and leaves supportPointsOut as it was.
template <XAxisUnit Unit>
QVector<double> splineBaseline(const RamanData<Unit> &data, int splineOrder, bool movePoints,
                               RamanData<Unit> *supportPointsOut = nullptr);

// y minus splineBaseline, one value per y value.
template <XAxisUnit Unit>
QVector<double> subtractSplineBaseline(const RamanData<Unit> &data, int splineOrder, bool movePoints);
