#pragma once

#include "ramandata.h"

#include <QVector>

// The natural cubic spline through the spectrum's own values at the control
// points (x positions), one value per point. The control points are sorted,
// repeated and non-finite ones dropped; fewer than three remaining, or a
// spectrum with x and y of different lengths, give a zero baseline.
template <XAxisUnit Unit>
QVector<double> manualSplineBaseline(const RamanData<Unit> &data, const QVector<double> &controlPoints);

// y minus manualSplineBaseline, one value per y value.
template <XAxisUnit Unit>
QVector<double> subtractManualSplineBaseline(const RamanData<Unit> &data, const QVector<double> &controlPoints);

// The table's polyline at x (table x ascending), held at the first or last y
// outside the table's range. A table without points gives NaN.
template <XAxisUnit Unit>
double interpolateLinear(const RamanData<Unit> &table, double x);
