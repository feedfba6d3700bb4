#include "savitzkygolay.h"

#include "logcategories.h"

#include <QHash>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace {

using CoefficientCache = QHash<SavitzkyGolayParams, QVector<double>>;

using Matrix = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
using Vector = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

// The weights of the centre value do not depend on the spacing, so they are
// computed on the abscissae t = (j - h) / h in [-1, 1]. With V = QR, the
// centre row of (V^T V)^-1 V^T is (Q R^-T e0)^T: one QR and a triangular
// solve, in extended precision since high orders lose a few digits.
QVector<double> computeCoefficients(const SavitzkyGolayParams &params)
{
    const int h = params.npoints / 2;
    const int columns = params.polyorder + 1;
    Matrix vandermonde(params.npoints, columns);
    for (int j = 0; j < params.npoints; ++j) {
        const long double t = h > 0 ? (long double)(j - h) / h : 0.0L;
        long double power = 1.0L;
        for (int k = 0; k < columns; ++k) {
            vandermonde(j, k) = power;
            power *= t;
        }
    }
    const Eigen::HouseholderQR<Matrix> qr(vandermonde);
    const Matrix r = qr.matrixQR().topRows(columns).triangularView<Eigen::Upper>();
    Vector z = Vector::Unit(columns, 0);
    r.transpose().triangularView<Eigen::Lower>().solveInPlace(z);
    Vector padded = Vector::Zero(params.npoints);
    padded.head(columns) = z;
    const Vector weights = qr.householderQ() * padded;
    QVector<double> result(params.npoints);
    for (int j = 0; j < params.npoints; ++j)
        result[j] = double(weights(j));
    return result;
}

} // namespace

bool SavitzkyGolayParams::isValid() const
{
    return std::isfinite(spacing) && std::abs(spacing) > 1e-12 && polyorder >= 1 && npoints > 0 && npoints % 2 == 1
        && npoints >= polyorder + 2;
}

bool SavitzkyGolayParams::operator==(const SavitzkyGolayParams &other) const
{
    return polyorder == other.polyorder && npoints == other.npoints
        && std::abs(spacing - other.spacing) * 1e12 <= std::min(std::abs(spacing), std::abs(other.spacing));
}

uint qHash(const SavitzkyGolayParams &params, uint seed)
{
    return ::qHash(params.spacing) ^ uint(params.npoints) ^ uint(params.polyorder) ^ seed;
}

QVector<double> savitzkyGolayCoefficients(const SavitzkyGolayParams &params)
{
    thread_local CoefficientCache cache;
    const auto cached = cache.constFind(params);
    if (cached != cache.constEnd())
        return cached.value();
    const QVector<double> weights = computeCoefficients(params);
    cache.insert(params, weights);
    return weights;
}

QVector<double> savitzkyGolaySmoothed(const QVector<double> &y, const SavitzkyGolayParams &params)
{
    if (!params.isValid()) {
        qCWarning(lcDataAlgorithms) << "Invalid parameters passed to savitzkyGolaySmoothed";
        qCWarning(lcDataAlgorithms) << "Parameters are [polyorder npoints spacing]" << params.polyorder
                                    << params.npoints << params.spacing;
        return y;
    }
    const QVector<double> weights = savitzkyGolayCoefficients(params);
    const double *w = weights.constData();
    const int width = weights.size();
    const int h = width / 2;
    const int n = y.size();
    QVector<double> smoothed(n);
    if (n == 0)
        return smoothed;
    const double *values = y.constData();
    double *out = smoothed.data();

    // Points whose window reaches past an end repeat the end value outward.
    auto clampedSum = [&](int i) {
        double sum = 0.0;
        for (int j = 0; j < width; ++j)
            sum += w[j] * values[std::clamp(i - h + j, 0, n - 1)];
        return sum;
    };
    const int firstFull = std::min(h, n);
    const int lastFull = n - h; // one past the last point whose window lies inside
    for (int i = 0; i < firstFull; ++i)
        out[i] = clampedSum(i);
    for (int i = firstFull; i < lastFull; ++i) {
        const double *window = values + i - h;
        double sum = 0.0;
        for (int j = 0; j < width; ++j)
            sum += w[j] * window[j];
        out[i] = sum;
    }
    for (int i = std::max(lastFull, firstFull); i < n; ++i)
        out[i] = clampedSum(i);
    return smoothed;
}
