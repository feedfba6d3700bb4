/*
 * Implements the spectrum operations: normalisation, cropping, smoothing, resampling onto a
 * uniform grid, orientation fixing and a short content hash. rebin works only on data that
 * rebinGridProblem accepts; that check validates the width and values before passing the grid-size
 * limits to rebinRangeProblem. crop and makeAscending change the spectrum in place, while the
 * other operations return a new one. The explicit instantiations at the end provide all three x
 * units to other files.
 */
#include "ramandata.h"

#include "logcategories.h"
#include "savitzkygolay.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool allFinite(const QVector<double> &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](double v) { return std::isfinite(v); });
}

// x are the grid points k * binWidth of consecutive k, exactly as rebin writes them.
bool liesOnGrid(const QVector<double> &x, double binWidth)
{
    // Compares with exact equality, so only x computed as rebin computes them pass. A hand-written
    // 0.3 fails against width 0.1, since 3 * 0.1 is 0.30000000000000004.
    const double first = std::round(x.first() / binWidth);
    for (int i = 0; i < x.size(); ++i) {
        if (x[i] != (first + double(i)) * binWidth)
            return false;
    }
    return true;
}

} // namespace

template <XAxisUnit Unit>
RamanData<Unit> RamanData<Unit>::normalizedToMaximum(double *maximumOut) const
{
    RamanData result = *this;
    if (y.isEmpty()) {
        if (maximumOut)
            *maximumOut = 0.0;
        return result;
    }
    const double maximum = *std::max_element(y.cbegin(), y.cend());
    if (maximumOut)
        *maximumOut = maximum;
    if (!std::isfinite(maximum)) {
        qCWarning(lcDataAlgorithms) << "non-finite norm computed from vector:" << y;
        return result;
    }
    if (maximum == 0.0) {
        qCWarning(lcDataAlgorithms) << "zero maximum computed from vector:" << y;
        return result;
    }
    // When x and y differ in length, the maximum is still reported but y is left undivided.
    if (x.size() == y.size()) {
        for (double &value : result.y)
            value /= maximum;
    }
    return result;
}

// The division by 10 means ten points of value 1 give a norm of 1. Unequal lengths leave the sum
// at 0, which the check below turns into an unchanged copy.
template <XAxisUnit Unit>
RamanData<Unit> RamanData<Unit>::normalizedByNorm() const
{
    double sumOfSquares = 0.0;
    if (x.size() == y.size()) {
        for (double value : y)
            sumOfSquares += value * value;
    }
    const double norm = std::sqrt(sumOfSquares / 10.0);
    if (!std::isfinite(norm) || std::abs(norm) <= 1e-12) {
        qCWarning(lcDataAlgorithms) << "invalid norm" << norm << "computed from given vector";
        qCDebug(lcDataAlgorithms) << "note: vector was" << y;
        return *this;
    }
    RamanData result = *this;
    for (double &value : result.y)
        value /= norm;
    return result;
}

// The binary searches assume ascending x. lo equal to hi is ignored rather than leaving at most
// one point. Example: x = {1, 2, 3, 4} cropped to [1.5, 3] gives start 1 and count 2, keeping {2,
// 3}.
template <XAxisUnit Unit>
void RamanData<Unit>::crop(double lo, double hi)
{
    if (lo == hi) {
        qCWarning(lcDataAlgorithms) << "empty cut limits, ignoring";
        return;
    }
    if (lo > hi) {
        x.clear();
        y.clear();
        return;
    }
    const auto first = std::lower_bound(x.cbegin(), x.cend(), lo);
    if (first == x.cend()) {
        qCWarning(lcDataAlgorithms) << "cut range is completely out of data bounds";
        x.resize(0);
        y.resize(0);
        return;
    }
    const auto last = std::upper_bound(first, x.cend(), hi);
    const int start = int(first - x.cbegin());
    const int count = int(last - first);
    x = x.mid(start, count);
    y = y.mid(start, count);
}

template <XAxisUnit Unit>
RamanData<Unit> RamanData<Unit>::rebinnedToCommonGrid() const
{
    return rebin(*this, commonGridBinWidth);
}

// The spacing passed to the filter comes from the first pair of points only, so unevenly spaced x
// are treated as if spaced like that pair.
template <XAxisUnit Unit>
RamanData<Unit> RamanData<Unit>::smoothed(int polyorder, int npoints) const
{
    if (x.size() != y.size() || x.size() < 2)
        return *this;
    RamanData result;
    result.x = x;
    result.y = savitzkyGolaySmoothed(y, {polyorder, npoints, x[1] - x[0]});
    return result;
}

// Each output bin [(k - 0.5) w, (k + 0.5) w) averages the samples inside it,
// and the two intervals crossing its edges contribute the share of their
// length that lies inside the bin. The last, incomplete bin is not emitted.
// Data already on the grid come back unchanged: resampling them would smooth
// them and drop their last point, so rebinning twice would differ from once.
template <XAxisUnit Unit>
RamanData<Unit> rebin(const RamanData<Unit> &data, double binWidth)
{
    RamanData<Unit> result;
    const QVector<double> &x = data.x;
    const QVector<double> &y = data.y;
    if (x.isEmpty() || y.isEmpty() || x.size() != y.size())
        return result;
    const QString problem = rebinGridProblem(data, binWidth);
    if (!problem.isEmpty()) {
        qCWarning(lcDataAlgorithms).noquote() << "rebin:" << problem << "- refusing to rebin";
        return result;
    }
    if (liesOnGrid(x, binWidth))
        return data;
    // This reserves room for every grid index from the first sample to the last and only avoids
    // reallocation.
    result.reserve(int(x.last() / binWidth - std::trunc(x.first() / binWidth)) + 1);

    const int n = x.size();
    qint64 k = qint64(x.first() / binWidth); // truncation toward zero
    int p = 0;
    // Each pass emits the bin of index k. Example with width 1 and x = {0.4, 0.9, 1.3, 1.7, 2.2}:
    // for k = 1 the bin is [0.5, 1.5), prev is 0 and p stops at 3. a = 0.4 / 0.5 = 0.8 and b = 0.2
    // / 0.4 = 0.5 are the inside shares, so the value is (0.8 y0 + y1 + y2 + 0.5 y3) / 3.3. For k
    // = 2, p runs past the end and bin 2 is not emitted.
    while (p < n) {
        const double lo = (double(k) - 0.5) * binWidth;
        const double hi = (double(k) + 0.5) * binWidth;
        const int prev = std::max(p - 1, 0);
        while (p < n && x[p] < hi)
            ++p;
        if (p == n)
            break;

        double value;
        // p equals prev only while p is 0, which happens when the first sample lies at or above
        // the first bin's upper edge. For example, x[0] = 0.8 with width 1 gives that bin the
        // value y[0].
        if (p == prev) {
            value = y[0];
        } else {
            const double a = (x[prev + 1] - lo) / (x[prev + 1] - x[prev]);
            const double b = (hi - x[p - 1]) / (x[p] - x[p - 1]);
            const double weight = a + b + double(p - prev - 1);
            double sum = a * y[prev] + b * y[p];
            for (int i = prev + 1; i < p; ++i)
                sum += y[i];
            value = sum / weight;
        }
        result.x.append(double(k) * binWidth);
        result.y.append(value);
        ++k;
    }
    return result;
}

template <XAxisUnit Unit>
QString rebinGridProblem(const RamanData<Unit> &data, double binWidth)
{
    // The first failing check decides the message. The width is checked first because the range
    // check divides by it.
    if (!std::isfinite(binWidth) || binWidth <= 0.0)
        return QStringLiteral("invalid bin width %1").arg(binWidth);
    if (!allFinite(data.x) || !allFinite(data.y))
        return QStringLiteral("spectrum holds non-finite values");
    if (!std::is_sorted(data.x.cbegin(), data.x.cend()))
        return QStringLiteral("x are not ascending");
    return rebinRangeProblem(data, binWidth);
}

template <XAxisUnit Unit>
QString rebinRangeProblem(const RamanData<Unit> &data, double binWidth)
{
    if (data.x.isEmpty())
        return {};
    // Grid indexes stay exact integers in a double.
    constexpr double largestGridIndex = 4503599627370496.0; // 2^52
    const double first = data.x.first() / binWidth;
    const double last = data.x.last() / binWidth;
    if (!(std::abs(first) < largestGridIndex && std::abs(last) < largestGridIndex))
        return QStringLiteral("x from %1 to %2 lie beyond the grid").arg(data.x.first()).arg(data.x.last());
    // Example: x from 100 to 4000 with width 1.25 gives indexes 80 and 3200, needing 3200 - 80 + 2
    // = 3122 points, far below the limit.
    if (last - std::trunc(first) + 2.0 > double(maxRebinnedPoints))
        return QStringLiteral("x from %1 to %2 need more than %3 grid points")
            .arg(data.x.first())
            .arg(data.x.last())
            .arg(maxRebinnedPoints);
    return {};
}

template <XAxisUnit Unit>
bool makeAscending(RamanData<Unit> &data)
{
    // Only the ends are compared. x = {3, 2, 5} is not reversed and returns false, while {5, 4, 3}
    // becomes {3, 4, 5} and returns true.
    if (data.x.size() >= 2 && data.x.first() > data.x.last()) {
        std::reverse(data.x.begin(), data.x.end());
        std::reverse(data.y.begin(), data.y.end());
    }
    return std::is_sorted(data.x.cbegin(), data.x.cend());
}

// Only y enters the hash, so spectra with equal intensities on different x axes share a hash.
// Little-endian bytes make the digest independent of the host byte order.
template <XAxisUnit Unit>
QString spectrumHash(const RamanData<Unit> &data)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (double value : data.y) {
        char bytes[sizeof(double)];
        qToLittleEndian(value, bytes);
        hash.addData(bytes, int(sizeof bytes));
    }
    // Eight hex digits are the first four bytes of the digest.
    return QString::fromLatin1(hash.result().toHex().left(8));
}

// The member functions are defined here, so other files can use only these instantiations.
template class RamanData<RawPixels>;
template class RamanData<Wavelengths>;
template class RamanData<Wavenumbers>;

template RamanData<RawPixels> rebin(const RamanData<RawPixels> &, double);
template RamanData<Wavelengths> rebin(const RamanData<Wavelengths> &, double);
template RamanData<Wavenumbers> rebin(const RamanData<Wavenumbers> &, double);

template QString rebinGridProblem(const RamanData<RawPixels> &, double);
template QString rebinGridProblem(const RamanData<Wavelengths> &, double);
template QString rebinGridProblem(const RamanData<Wavenumbers> &, double);

template QString rebinRangeProblem(const RamanData<RawPixels> &, double);
template QString rebinRangeProblem(const RamanData<Wavelengths> &, double);
template QString rebinRangeProblem(const RamanData<Wavenumbers> &, double);

template bool makeAscending(RamanData<RawPixels> &);
template bool makeAscending(RamanData<Wavelengths> &);
template bool makeAscending(RamanData<Wavenumbers> &);

template QString spectrumHash(const RamanData<RawPixels> &);
template QString spectrumHash(const RamanData<Wavelengths> &);
template QString spectrumHash(const RamanData<Wavenumbers> &);
