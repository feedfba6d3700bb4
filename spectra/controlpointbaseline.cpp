/*
 * Builds a baseline from hand-picked x positions. The positions are cleaned into ascending,
 * distinct knots, and the spectrum is sampled at each knot by linear interpolation. A natural
 * cubic spline through those samples is then evaluated over the spectrum, and the subtracting
 * variant takes the difference point by point.
 */
#include "controlpointbaseline.h"

#include "logcategories.h"
#include "splinebaseline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Ascending, distinct and finite: intervals of zero or negative width would
// break the spline.
QVector<double> usableKnots(QVector<double> positions)
{
    // Non-finite values go first, because NaN breaks the ordering that sort and unique rely on;
    // unique then drops the adjacent repeats that the sort brought together.
    positions.erase(std::remove_if(positions.begin(), positions.end(), [](double v) { return !std::isfinite(v); }),
                    positions.end());
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

} // namespace

template <XAxisUnit Unit>
QVector<double> manualSplineBaseline(const RamanData<Unit> &data, const QVector<double> &controlPoints)
{
    // A mismatched spectrum gives y.size() zeros, so subtracting that baseline leaves y unchanged.
    if (data.x.size() != data.y.size()) {
        qCWarning(lcDataAlgorithms) << "spectrum has" << data.x.size() << "positions but" << data.y.size()
                                    << "values, skipping baseline correction";
        return QVector<double>(data.y.size(), 0.0);
    }
    const QVector<double> knotX = usableKnots(controlPoints);
    if (knotX.size() < 3) {
        qCWarning(lcDataAlgorithms) << "not enough control points given";
        return QVector<double>(data.y.size(), 0.0);
    }
    QVector<double> knotY(knotX.size());
    // Each knot takes the spectrum's own interpolated value, so a knot outside the spectrum's x
    // range gets the first or last y.
    for (int i = 0; i < knotX.size(); ++i)
        knotY[i] = interpolateLinear(data, knotX[i]);
    return evaluateSpline(naturalCubicSpline(knotX, knotY), data);
}

template <XAxisUnit Unit>
QVector<double> subtractManualSplineBaseline(const RamanData<Unit> &data, const QVector<double> &controlPoints)
{
    const QVector<double> baseline = manualSplineBaseline(data, controlPoints);
    QVector<double> corrected = data.y;
    // Relies on the baseline having at least one value per y value.
    for (int i = 0; i < corrected.size(); ++i)
        corrected[i] -= baseline[i];
    return corrected;
}

template <XAxisUnit Unit>
double interpolateLinear(const RamanData<Unit> &table, double x)
{
    const QVector<double> &tx = table.x;
    const QVector<double> &ty = table.y;
    if (tx.isEmpty() || tx.size() != ty.size())
        return std::numeric_limits<double>::quiet_NaN();
    // k is the first index with tx[k] > x, so the middle case has tx[k-1] <= x < tx[k] and never
    // divides by zero; a NaN x compares false everywhere and yields the last y.
    const int k = int(std::upper_bound(tx.cbegin(), tx.cend(), x) - tx.cbegin());
    if (k == tx.size())
        return ty.last();
    if (k == 0)
        return ty.first();
    // With tx {0, 10}, ty {2, 4} and x = 2.5: k = 1, t = 0.25, and the result is 0.25 * 4 + 0.75 *
    // 2 = 2.5.
    const double t = (x - tx[k - 1]) / (tx[k] - tx[k - 1]);
    return t * ty[k] + (1 - t) * ty[k - 1];
}

// Explicit instantiations let the header's templates link for each x-axis unit.
template QVector<double> manualSplineBaseline(const RamanData<RawPixels> &, const QVector<double> &);
template QVector<double> manualSplineBaseline(const RamanData<Wavelengths> &, const QVector<double> &);
template QVector<double> manualSplineBaseline(const RamanData<Wavenumbers> &, const QVector<double> &);

template QVector<double> subtractManualSplineBaseline(const RamanData<RawPixels> &, const QVector<double> &);
template QVector<double> subtractManualSplineBaseline(const RamanData<Wavelengths> &, const QVector<double> &);
template QVector<double> subtractManualSplineBaseline(const RamanData<Wavenumbers> &, const QVector<double> &);

template double interpolateLinear(const RamanData<RawPixels> &, double);
template double interpolateLinear(const RamanData<Wavelengths> &, double);
template double interpolateLinear(const RamanData<Wavenumbers> &, double);
