/*
 * Turns a normalised Raman spectrum into a fingerprint of its significant peaks. The noise is the
 * lower quartile of short-chunk deviations, and it sets the margin a peak must clear. Peak
 * detection pops candidates from a max-heap, highest first. Each candidate must drop on both
 * flanks, its top is fitted with a parabola for position and width, and its surrounding basin is
 * then marked so lower candidates inside it are skipped. chooseCorrelationMode builds such a
 * fingerprint with default parameters to pick a search mode.
 */
#include "fingerprint.h"

#include "calibration.h"
#include "logcategories.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Only candidates not already inside an examined basin count toward this cap, so at most this many
// peaks are produced.
constexpr int maxExaminedCandidates = 256;

struct Candidate
{
    double value;
    int index;
};

struct Flank
{
    bool drops = false; // some point lies below mustDropTo of the top
    bool clear = false; // some point lies below clearWhenDropsTo of the top
};

// ceil(width / dx) as a point count, at least `least`; ratios that are not
// below `cap` (also NaN) give `cap`.
int pointsFor(double width, double dx, int least, int cap)
{
    // With dx 2, a width of 16 gives 8 points; with dx 10 it gives ceil(1.6) = 2, raised to a
    // least of 3.
    const double points = std::ceil(width / dx);
    if (!(points < cap))
        return cap;
    return points > least ? int(points) : least;
}

// Only points that lie the margin below the top h count.
Flank examineFlank(const QVector<double> &values, int first, int last, double h, double margin,
                   const CorrelationParameters &p)
{
    Flank flank;
    for (int j = first; j <= last; ++j) {
        // A point counts for either test only if it also lies the noise margin below the top, so
        // noise alone cannot make a flank drop.
        if (values[j] + margin < h) {
            flank.drops = flank.drops || values[j] < p.mustDropTo * h;
            flank.clear = flank.clear || values[j] < p.clearWhenDropsTo * h;
        }
    }
    return flank;
}

// The first of equal minima in values[first..last].
int indexOfMinimum(const QVector<double> &values, int first, int last)
{
    int best = first;
    for (int j = first + 1; j <= last; ++j) {
        if (values[j] < values[best])
            best = j;
    }
    return best;
}

// Reused buffers for the points of one parabola fit.
struct FitWindow
{
    QVector<double> x;
    QVector<double> y;
};

struct PeakShape
{
    double position;
    float width;
};

// Vertex and width of the parabola fitted to the top at index i. The window
// reaches w points to each side, w growing while the point w to the left
// stays above 0.67 of the top; it is cut at the ends of the spectrum. Both
// are NaN when the parabola is flat.
PeakShape fitTop(const QVector<double> &x, const QVector<double> &values, int i, int fitPts, FitWindow &window)
{
    const double h = values[i];
    int w = 1;
    // Requiring i - w > 0 before each step keeps the window's first index at 0 or above.
    while (w < fitPts && i - w > 0 && values[i - w] > 0.67 * h)
        ++w;
    const int first = i - w;
    const int count = std::min(i + w, int(x.size()) - 1) - first + 1;
    const double x0 = x[first];
    window.x.resize(count);
    window.y.resize(count);
    for (int k = 0; k < count; ++k) {
        // Positions are taken relative to the window's first x, and x0 is added back to the vertex
        // below.
        window.x[k] = x[first + k] - x0;
        window.y[k] = values[first + k];
    }
    const QuadraticCoefficients c = fitQuadratic(window.x, window.y);
    // The negated test also rejects NaN coefficients, which the fit returns for too few distinct x
    // values.
    if (!(std::abs(c.c2) > 1e-12))
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    // (distance of the two zero crossings) / (2 sqrt 2)
    const float width = float(0.5 * (-std::sqrt(c.c1 * c.c1 - 4.0 * c.c2 * c.c0) / (std::sqrt(2.0) * c.c2)));
    return {x0 - c.c1 / (2.0 * c.c2), width};
}

} // namespace

SpectrumFingerprint::SpectrumFingerprint(const RamanData<Wavenumbers> &spectrum, const CorrelationParameters &p)
{
    if (spectrum.x.isEmpty() || spectrum.x.size() != spectrum.y.size()) {
        qCCritical(lcDataAlgorithms) << "constructing fingerprint from empty spectrum";
        return;
    }
    const double maximum = *std::max_element(spectrum.y.cbegin(), spectrum.y.cend());
    // On either failure the fields keep their defaults of -1 and no peaks.
    if (!qFuzzyCompare(maximum, 1.0)) {
        qCWarning(lcDataAlgorithms) << "Spectrum should be normalized, but the maximum value is" << maximum
                                    << "instead of 1.000";
        qCCritical(lcDataAlgorithms) << "constructing fingerprint from non-normalized spectrum";
        return;
    }
    noise = estimateNoise(spectrum.y);
    peaks = detectPeaks(spectrum, spectrum.y, noise, p);
    // Takes the range from the ends of x, assuming x ascends.
    xMin = spectrum.x.first();
    xMax = spectrum.x.last();
}

QVector<double> SpectrumFingerprint::peakPositions() const
{
    QVector<double> positions;
    positions.reserve(peaks.size());
    for (const FingerprintPeak &peak : peaks)
        positions.append(peak.position);
    return positions;
}

float estimateNoise(const QVector<double> &y)
{
    // 512 points give 512 / 128 = 4, which is below 5, so the length is 4; 1280 points give 10.
    const int chunkLength = y.size() / 128 < 5 ? 4 : y.size() / 128;
    QVector<double> deviations = chunkDeviations(y, chunkLength);
    // Flat stretches (deviation 0) say nothing about the noise; NaN cannot be ordered.
    const auto end = std::remove_if(deviations.begin(), deviations.end(), [](double d) { return !(d > 0.0); });
    const int count = int(end - deviations.begin());
    if (count == 0)
        return 0.0f;
    // With 10 positive deviations, the value at sorted index 2 is chosen.
    const auto quartile = deviations.begin() + count / 4;
    std::nth_element(deviations.begin(), quartile, end);
    return float(*quartile);
}

QVector<double> chunkDeviations(const QVector<double> &y, int chunkLength)
{
    QVector<double> deviations;
    if (chunkLength < 1)
        return deviations;
    deviations.reserve(y.size() / chunkLength);
    // The condition also excludes a last chunk that ends exactly at y's end: 8 values with length
    // 4 give only the chunk starting at 0.
    for (int start = 0; start < y.size() - chunkLength; start += chunkLength) {
        const auto first = y.cbegin() + start;
        const auto last = first + chunkLength;
        const double mean = std::accumulate(first, last, 0.0) / chunkLength;
        double sumOfSquares = 0.0;
        for (auto it = first; it != last; ++it)
            sumOfSquares += (*it - mean) * (*it - mean);
        deviations.append(std::sqrt(sumOfSquares) / chunkLength);
    }
    return deviations;
}

template <XAxisUnit Unit>
QVector<FingerprintPeak> detectPeaks(const RamanData<Unit> &spectrum, const QVector<double> &y, double noise,
                                     const CorrelationParameters &p)
{
    const QVector<double> &x = spectrum.x;
    const int n = x.size();
    if (y.size() != n) {
        qCWarning(lcDataAlgorithms) << "no peak detection on" << n << "positions with" << y.size() << "values";
        return {};
    }
    if (n < 2)
        return {};
    // Only the first spacing is measured; the even spacing the header requires is taken on trust.
    const double dx = x[1] - x[0];
    if (!(std::isfinite(dx) && dx > 0.0)) {
        qCWarning(lcDataAlgorithms) << "no peak detection on a spectrum with x spacing" << dx;
        return {};
    }

    // Negative values are clipped to 0 before the maximum, the thresholds and the flank tests.
    QVector<double> values = y;
    for (double &value : values)
        value = std::max(value, 0.0);
    const double maximum = *std::max_element(values.cbegin(), values.cend());
    // With the defaults and dx 2, checkPts is 8 and fitPts is 2; a window larger than the spectrum
    // caps checkPts at n, leaving no candidates.
    const int checkPts = pointsFor(p.checkWidth, dx, 3, n);
    const int fitPts = pointsFor(p.halfFitSize, dx, 1, n);
    const double margin = p.peakNoiseFactor * noise;
    const double threshold = std::max(margin, p.minHeight);

    std::vector<Candidate> candidates;
    candidates.reserve(size_t(std::max(0, n - 2 * checkPts)));
    // The range keeps both full flank windows inside the spectrum.
    for (int i = checkPts; i < n - checkPts; ++i) {
        if (values[i] >= threshold)
            candidates.push_back({values[i], i});
    }
    // A heap, popped only as far as needed: highest value first, then lowest index.
    const auto examinedLater = [](const Candidate &a, const Candidate &b) {
        return a.value < b.value || (a.value == b.value && a.index > b.index);
    };
    std::make_heap(candidates.begin(), candidates.end(), examinedLater);

    QVector<FingerprintPeak> peaks;
    peaks.reserve(int(std::min<size_t>(candidates.size(), maxExaminedCandidates)));
    std::vector<bool> removed(size_t(n), false);
    FitWindow window;
    window.x.reserve(std::min(2 * fitPts + 1, n));
    window.y.reserve(window.x.capacity());
    double factor = 1.0;
    int examined = 0;
    // Popping takes the highest value next; already removed candidates are popped without counting
    // as examined.
    for (auto heapEnd = candidates.end(); heapEnd != candidates.begin() && examined < maxExaminedCandidates;) {
        std::pop_heap(candidates.begin(), heapEnd, examinedLater);
        --heapEnd;
        const int i = heapEnd->index;
        if (removed[size_t(i)])
            continue;
        ++examined;
        const double h = heapEnd->value;
        const Flank left = examineFlank(values, i - checkPts, i - 1, h, margin, p);
        const Flank right = examineFlank(values, i + 1, i + checkPts, h, margin, p);

        if (left.drops && right.drops) {
            const auto [position, width] = fitTop(x, values, i, fitPts, window);
            const float relativeHeight = float(h / maximum);
            const double significant = margin * p.significantNoiseFactor;
            // With noise 0.001, margin is 0.025 and significant is 0.375, so a top at 0.2 gets f ≈
            // 0.53.
            const double f = h > p.minHeight * p.significantNoiseFactor && h > significant
                                 ? 1.0
                                 : std::min(1.0, h / significant);
            const double relativeWidth = double(width) / p.maxWidth;
            // Width 35 against maxWidth 70 gives 1 - 0.25 = 0.75 before f.
            float weight = float((1.0 - relativeWidth * relativeWidth) * f);
            // factor falls by 0.92 per accepted peak, so the third accepted peak is scaled by
            // 0.92^2 ≈ 0.85.
            weight = float(weight * factor);
            if (left.clear && right.clear)
                weight = float(weight * p.clearExtraScore);
            // A NaN width fails both width tests and the peak is dropped, though its basin is
            // still marked below.
            if (relativeHeight > p.minHeight && width > 0.0f && width < p.maxWidth) {
                peaks.append({position, width, relativeHeight, weight});
                factor *= 0.92;
            }
        }

        // The basin runs between the flank minima, excluding them, and always covers i; the right
        // search stops one point short of the right flank window.
        const int lm = indexOfMinimum(values, i - checkPts, i - 1);
        const int rm = indexOfMinimum(values, i + 1, i + checkPts - 1);
        std::fill(removed.begin() + lm + 1, removed.begin() + rm, true);
    }
    return peaks;
}

int chooseCorrelationMode(const RamanData<Wavenumbers> &query)
{
    // An empty fingerprint returns before the mean is taken, so the division never sees an empty
    // query through this path.
    const SpectrumFingerprint fingerprint(query.normalizedToMaximum(), CorrelationParameters());
    if (fingerprint.peaks.isEmpty())
        return 1;
    // The mean is of the query's own values, compared with the noise of its normalised copy.
    const double mean = std::accumulate(query.y.cbegin(), query.y.cend(), 0.0) / query.y.size();
    qCDebug(lcDataAlgorithms) << "comparing average to noise estimate:" << mean << fingerprint.noise;
    return mean >= 20.0 * fingerprint.noise ? 2 : 1;
}

// Explicit instantiations for each x-axis unit.
template QVector<FingerprintPeak> detectPeaks(const RamanData<RawPixels> &, const QVector<double> &, double,
                                              const CorrelationParameters &);
template QVector<FingerprintPeak> detectPeaks(const RamanData<Wavelengths> &, const QVector<double> &, double,
                                              const CorrelationParameters &);
template QVector<FingerprintPeak> detectPeaks(const RamanData<Wavenumbers> &, const QVector<double> &, double,
                                              const CorrelationParameters &);
