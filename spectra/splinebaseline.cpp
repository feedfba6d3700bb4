/*
 * Estimates a smooth baseline under a spectrum and subtracts it. selectSupportPoints() bins the
 * data by two and skips the initial rise and a low cut-off edge. It then takes one minimum per
 * equal segment, plus one point beyond the right end. naturalCubicSpline() fits a spline through
 * these points and evaluateSpline() samples it at every x. With movePoints, moveSupportPoints()
 * repeatedly shifts the nearest support point into the deepest dip below the baseline and refits.
 * x must be ascending for the binary searches to hold.
 */
#include "splinebaseline.h"

#include "logcategories.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace {

// Support points need more than eight points per segment.
bool isLongEnough(int n, int splineOrder)
{
    // qint64 keeps 8 * splineOrder from overflowing, and n = -1 (lengths differ) fails. More than
    // 8k points give at least 4k binned ones, so after the skipped start each of the k segments of
    // selectSupportPoints() holds at least three. splineOrder 5 needs 41 points.
    return splineOrder >= 1 && qint64(n) > 8 * qint64(splineOrder);
}

int indexOfMinimum(const QVector<double> &values, int begin, int end)
{
    // The index is counted from the start of values and points at the first minimum in [begin,
    // end); begin < end is required.
    return int(std::min_element(values.cbegin() + begin, values.cbegin() + end) - values.cbegin());
}

QVector<double> difference(const QVector<double> &a, const QVector<double> &b)
{
    QVector<double> result(a.size());
    for (int i = 0; i < a.size(); ++i)
        result[i] = a[i] - b[i];
    return result;
}

template <XAxisUnit Unit>
QVector<double> splineThrough(const RamanData<Unit> &support, const RamanData<Unit> &data)
{
    return evaluateSpline(naturalCubicSpline(support.x, support.y), data);
}

// Moves the support point nearest to the deepest dip of the corrected
// spectrum onto it while that dip lies below -0.5 % of the maximum, at most
// splineOrder - 2 times. Points up to the middle of the second and third
// support points are not searched.
template <XAxisUnit Unit>
void moveSupportPoints(const RamanData<Unit> &data, int splineOrder, RamanData<Unit> &support,
                       QVector<double> &baseline)
{
    const QVector<double> &x = data.x;
    const QVector<double> &y = data.y;
    const int n = x.size();
    // A maximum of 2000 gives -10: only a dip at least 10 below the baseline moves a point.
    const double threshold = -0.005 * *std::max_element(y.cbegin(), y.cend());
    QVector<double> residual = difference(y, baseline);
    for (int move = 0; move < splineOrder - 2; ++move) {
        // Recomputed each round, as the second or third support point may have moved.
        const double mid = (support.x[1] + support.x[2]) / 2;
        const int k = int(std::lower_bound(x.cbegin(), x.cend(), mid) - x.cbegin());
        if (k + 1 >= n)
            return;
        const int j = indexOfMinimum(residual, k + 1, n);
        if (residual[j] > threshold)
            return;
        // Picks the support point nearest to the dip, the lower index on ties. Because it is the
        // nearest, moving it keeps support x ascending.
        int p = 0;
        for (int i = 1; i < support.x.size(); ++i) {
            if (std::abs(support.x[i] - x[j]) < std::abs(support.x[p] - x[j]))
                p = i;
        }
        support.x[p] = x[j];
        support.y[p] = y[j];
        // The caller's baseline is replaced each round, so on return it matches the moved support
        // points.
        baseline = splineThrough(support, data);
        residual = difference(y, baseline);
    }
}

} // namespace

// With the second derivatives M at the knots (M = 0 at both ends), each inner
// knot i gives h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6 (s[i] - s[i-1]).
QVector<SplineSegment> naturalCubicSpline(const QVector<double> &knotX, const QVector<double> &knotY)
{
    // Worked case: knots (0,0), (1,1), (2,0) give h = 1, 1 and slopes 1, -1. The single equation 4
    // M1 = 6 (-1 - 1) gives M1 = -3, so segment 0 has a = -0.5, b = 0, c = 1.5, d = 0, and its
    // value at x = 0.5 is 0.6875.
    const int m = knotX.size();
    if (m < 2 || knotY.size() != m) {
        qCWarning(lcDataAlgorithms) << "cannot build a spline through" << knotX.size() << "knot positions and"
                                    << knotY.size() << "knot values";
        return {};
    }
    QVector<double> h(m - 1);
    QVector<double> slope(m - 1);
    for (int i = 0; i < m - 1; ++i) {
        h[i] = knotX[i + 1] - knotX[i];
        slope[i] = (knotY[i + 1] - knotY[i]) / h[i];
    }

    // Zero ends are the natural boundary condition; two knots leave no inner knot and give the
    // straight line between them.
    Eigen::VectorXd curvature = Eigen::VectorXd::Zero(m);
    const int inner = m - 2;
    if (inner > 0) {
        Eigen::MatrixXd system = Eigen::MatrixXd::Zero(inner, inner);
        Eigen::VectorXd rhs(inner);
        for (int row = 0; row < inner; ++row) {
            const int i = row + 1;
            if (row > 0)
                system(row, row - 1) = h[i - 1];
            system(row, row) = 2 * (h[i - 1] + h[i]);
            if (row + 1 < inner)
                system(row, row + 1) = h[i];
            rhs(row) = 6 * (slope[i] - slope[i - 1]);
        }
        curvature.segment(1, inner) = system.colPivHouseholderQr().solve(rhs);
    }

    QVector<SplineSegment> spline(m - 1);
    for (int i = 0; i < m - 1; ++i) {
        // These coefficients make segment i pass through knotY[i] at x0 and knotY[i + 1] at x1. At
        // x0 only the b and d terms remain, giving M[i] h^2 / 6 + knotY[i] - h^2 M[i] / 6 =
        // knotY[i].
        spline[i] = {curvature(i + 1) / (6 * h[i]),
                     curvature(i) / (6 * h[i]),
                     knotY[i + 1] / h[i] - h[i] * curvature(i + 1) / 6,
                     knotY[i] / h[i] - h[i] * curvature(i) / 6,
                     knotX[i],
                     knotX[i + 1]};
    }
    return spline;
}

double evaluateSpline(const QVector<SplineSegment> &spline, double x)
{
    if (spline.isEmpty())
        return 0.0;
    // Finds the first segment with x < x1, so x on a knot shared by two segments goes to the
    // right-hand one, and x at or past the last knot falls back to the last segment.
    const auto found = std::upper_bound(spline.cbegin(), spline.cend(), x,
                                        [](double value, const SplineSegment &segment) { return value < segment.x1; });
    const SplineSegment &s = found == spline.cend() ? spline.last() : *found;
    const double left = x - s.x0;
    const double right = s.x1 - x;
    return s.a * left * left * left + s.b * right * right * right + s.c * left + s.d * right;
}

template <XAxisUnit Unit>
QVector<double> evaluateSpline(const QVector<SplineSegment> &spline, const RamanData<Unit> &data)
{
    QVector<double> values(data.x.size());
    for (int i = 0; i < data.x.size(); ++i)
        values[i] = evaluateSpline(spline, data.x[i]);
    return values;
}

template <XAxisUnit Unit>
RamanData<Unit> binnedSpectrum(const RamanData<Unit> &data, int binSize)
{
    RamanData<Unit> binned;
    const int n = data.x.size() == data.y.size() ? data.x.size() : 0;
    if (binSize < 1 || binSize >= n)
        return binned;
    binned.reserve((n - 1) / binSize);
    // 7 points in bins of 2 give groups starting at 0, 2 and 4; point 6 only allows the last group
    // and is not averaged. 6 points give just 2 groups.
    for (int start = 0; start + binSize < n; start += binSize) {
        double sumX = 0;
        double sumY = 0;
        for (int i = start; i < start + binSize; ++i) {
            sumX += data.x[i];
            sumY += data.y[i];
        }
        binned.x.append(sumX / binSize);
        binned.y.append(sumY / binSize);
    }
    return binned;
}

template <XAxisUnit Unit>
int riseEndIndex(const RamanData<Unit> &binned)
{
    const QVector<double> &y = binned.y;
    const int m = y.size();
    // r starts at 1 because each step compares y[r] with y[r - 1].
    int r = 1;
    if (m == 0)
        return r;
    const auto [lowest, highest] = std::minmax_element(y.cbegin(), y.cend());
    const double nearMinimum = 0.025 * (*highest - *lowest);
    // With y from 0 to 1000 the band is 25: leading points that keep rising or stay below 25 are
    // passed, but the search never goes past a quarter of the points.
    while (r < 0.25 * m && (y[r] > y[r - 1] || y[r] - *lowest < nearMinimum))
        ++r;
    return r;
}

template <XAxisUnit Unit>
RamanData<Unit> selectSupportPoints(const RamanData<Unit> &data, int splineOrder)
{
    RamanData<Unit> support;
    if (data.x.size() != data.y.size() || !isLongEnough(data.x.size(), splineOrder))
        return support;
    const RamanData<Unit> b = binnedSpectrum(data, 2);
    const int m = b.y.size();

    // The lowest point just behind the initial rise; points before it that lie
    // lower still belong to a cut-off edge and are skipped.
    const int r = riseEndIndex(b);
    double lowest = b.y[r];
    for (int i = r + 1; i < int(0.33 * m); ++i)
        lowest = std::min(lowest, b.y[i]);
    int first = 0;
    // Leading points lower than this reference belong to a cut-off edge and are skipped. first is
    // at least 1, so binned point 0 is never used.
    while (first < 0.25 * m && b.y[first] < lowest)
        ++first;
    first = std::max(first, 1);

    // Binned points left over by the integer division at the right end are not searched.
    const int length = (m - first) / splineOrder;
    support.reserve(splineOrder + 1);
    for (int j = 0; j < splineOrder; ++j) {
        const int begin = first + j * length;
        const int i = indexOfMinimum(b.y, begin, begin + length);
        support.x.append(b.x[i]);
        support.y.append(b.y[i]);
    }
    // Binned x from 100 to 3000 puts this point at 4450, at the last binned y.
    support.x.append(b.x.last() + 0.5 * (b.x.last() - b.x.first()));
    support.y.append(b.y.last());
    return support;
}

template <XAxisUnit Unit>
QVector<double> splineBaseline(const RamanData<Unit> &data, int splineOrder, bool movePoints,
                               RamanData<Unit> *supportPointsOut)
{
    const int n = data.x.size() == data.y.size() ? data.x.size() : -1;
    if (!isLongEnough(n, splineOrder)) {
        qCInfo(lcDataAlgorithms) << "data of size" << n << "is too small for baseline correction, skipping it";
        // supportPointsOut is left untouched on this path.
        return QVector<double>(data.y.size(), 0.0);
    }
    RamanData<Unit> support = selectSupportPoints(data, splineOrder);
    QVector<double> baseline = splineThrough(support, data);
    if (movePoints)
        moveSupportPoints(data, splineOrder, support, baseline);
    if (supportPointsOut)
        *supportPointsOut = support;
    return baseline;
}

template <XAxisUnit Unit>
QVector<double> subtractSplineBaseline(const RamanData<Unit> &data, int splineOrder, bool movePoints)
{
    return difference(data.y, splineBaseline(data, splineOrder, movePoints));
}

// The templates are defined only in this file, so each unit that callers use needs an explicit
// instantiation here; a unit not listed fails to link.
template QVector<double> evaluateSpline(const QVector<SplineSegment> &, const RamanData<RawPixels> &);
template QVector<double> evaluateSpline(const QVector<SplineSegment> &, const RamanData<Wavelengths> &);
template QVector<double> evaluateSpline(const QVector<SplineSegment> &, const RamanData<Wavenumbers> &);

template RamanData<RawPixels> binnedSpectrum(const RamanData<RawPixels> &, int);
template RamanData<Wavelengths> binnedSpectrum(const RamanData<Wavelengths> &, int);
template RamanData<Wavenumbers> binnedSpectrum(const RamanData<Wavenumbers> &, int);

template int riseEndIndex(const RamanData<RawPixels> &);
template int riseEndIndex(const RamanData<Wavelengths> &);
template int riseEndIndex(const RamanData<Wavenumbers> &);

template RamanData<RawPixels> selectSupportPoints(const RamanData<RawPixels> &, int);
template RamanData<Wavelengths> selectSupportPoints(const RamanData<Wavelengths> &, int);
template RamanData<Wavenumbers> selectSupportPoints(const RamanData<Wavenumbers> &, int);

template QVector<double> splineBaseline(const RamanData<RawPixels> &, int, bool, RamanData<RawPixels> *);
template QVector<double> splineBaseline(const RamanData<Wavelengths> &, int, bool, RamanData<Wavelengths> *);
template QVector<double> splineBaseline(const RamanData<Wavenumbers> &, int, bool, RamanData<Wavenumbers> *);

template QVector<double> subtractSplineBaseline(const RamanData<RawPixels> &, int, bool);
template QVector<double> subtractSplineBaseline(const RamanData<Wavelengths> &, int, bool);
template QVector<double> subtractSplineBaseline(const RamanData<Wavenumbers> &, int, bool);
