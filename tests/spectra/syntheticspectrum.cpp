/*
 * Builds a synthetic Raman-like spectrum with known parts and judges a baseline correction against
 * it. makeSyntheticSpectrum samples one of three backgrounds, the summed peak profiles and
 * Box–Muller noise on an even grid from 100 to 3300. It keeps the noise-free background and peak
 * sum beside the noisy total, so checkCorrection can compare corrected values with the known peak
 * part. checkCorrection first tests residuals at the indices from peakFreeIndices against
 * backgroundRange. It then tests each peak's maximum near its centre.
 */
#include "syntheticspectrum.h"

#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Background value at wavenumber x for each shape; for example, FallingExponential gives 2000 +
// 400 = 2400 at x = 100 and about 1136 at x = 1000. The final 0 is reached only for a value
// outside the enum.
double backgroundAt(BackgroundShape shape, double x)
{
    switch (shape) {
    case BackgroundShape::FallingExponential:
        return 2000 * std::exp(-(x - 100) / 900) + 400;
    case BackgroundShape::RisingExponential:
        return 300 + 400 * std::exp((x - 100) / 1500);
    case BackgroundShape::Polynomial:
        return 300 + 2.4 * x - 7e-4 * x * x;
    }
    return 0;
}

// d is the distance from the centre in widths. At d = 1 a Lorentzian gives half the height and a
// Gaussian about 0.61 of it, so Lorentzian tails reach much further.
double profile(const SyntheticPeak &peak, double x)
{
    const double d = (x - peak.position) / peak.width;
    return peak.lorentzian ? peak.height / (1 + d * d) : peak.height * std::exp(-0.5 * d * d);
}

} // namespace

double SyntheticSpectrum::backgroundRange() const
{
    // Both extremes come from one pass; the background must not be empty, since both iterators are
    // dereferenced.
    const auto [lowest, highest] = std::minmax_element(background.cbegin(), background.cend());
    return *highest - *lowest;
}

QVector<int> SyntheticSpectrum::peakFreeIndices() const
{
    QVector<int> indices;
    for (int i = 0; i < peaks.size(); ++i) {
        // Compares the noise-free peak sum, not the noisy value, with the noise level. With noise
        // 0 no point qualifies, because the sum of positive profiles is never negative.
        if (peaks[i] < noise)
            indices.append(i);
    }
    return indices;
}

SyntheticSpectrum makeSyntheticSpectrum(BackgroundShape shape, int points, double noise, quint32 seed)
{
    SyntheticSpectrum s;
    s.noise = noise;
    s.peakList = {{230, 500, 4, false},  {465, 900, 5, false},  {700, 400, 6, false},
                  {1085, 1500, 4, true}, {1600, 600, 7, true},  {2330, 350, 10, false},
                  {2900, 450, 12, true}, {3150, 400, 6, false}};
    QRandomGenerator random(seed);
    for (int i = 0; i < points; ++i) {
        // Needs at least two points, since points - 1 divides; with 3201 points the step is
        // exactly 1.
        const double x = 100 + 3200.0 * i / (points - 1);
        double peaks = 0;
        for (const SyntheticPeak &peak : s.peakList)
            peaks += profile(peak, x);
        // Box–Muller transform: generateDouble lies in [0, 1), so u lies in (0, 1] and the
        // logarithm stays finite.
        const double u = 1 - random.generateDouble();
        const double gaussian = std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * random.generateDouble());
        // The detector's ends are three times noisier.
        const double fromEnd = std::min(x - 100, 3300 - x);
        // sigma equals noise from 100 cm⁻¹ away from either end and grows linearly to three times
        // noise at the ends. For example, at x = 150, fromEnd = 50 gives noise × 2.
        const double sigma = noise * (1 + 2 * std::max(0.0, 1 - fromEnd / 100));
        const double background = backgroundAt(shape, x);
        s.spectrum.x.append(x);
        s.spectrum.y.append(background + peaks + sigma * gaussian);
        s.background.append(background);
        s.peaks.append(peaks);
    }
    return s;
}

QString checkCorrection(const SyntheticSpectrum &synthetic, const QVector<double> &corrected, double residualShare,
                        double heightShare)
{
    const QVector<double> &x = synthetic.spectrum.x;
    if (corrected.size() != x.size())
        return QStringLiteral("%1 corrected values for %2 points").arg(corrected.size()).arg(x.size());
    const double range = synthetic.backgroundRange();
    for (int i : synthetic.peakFreeIndices()) {
        // The negated comparison also fails a NaN residual.
        if (!(std::abs(corrected[i]) <= residualShare * range))
            return QStringLiteral("residual %1 at x = %2 exceeds %3 % of the background range %4")
                .arg(corrected[i])
                .arg(x[i])
                .arg(100 * residualShare)
                .arg(range);
    }
    for (const SyntheticPeak &peak : synthetic.peakList) {
        // The starting values lie below any real value, so the first point within one width sets
        // both maxima.
        double measured = -1e300;
        double truth = -1e300;
        for (int i = 0; i < x.size(); ++i) {
            // Only points within one width of the centre count. Overlapping neighbour peaks raise
            // measured and truth alike, since both come from the same points.
            if (std::abs(x[i] - peak.position) <= peak.width) {
                measured = std::max(measured, corrected[i]);
                truth = std::max(truth, synthetic.peaks[i]);
            }
        }
        // Relative to the true maximum: with heightShare 0.05, a truth of 500 accepts measured
        // values from 475 to 525. A NaN fails here too.
        if (!(std::abs(measured - truth) <= heightShare * truth))
            return QStringLiteral("peak at %1: height %2 instead of %3").arg(peak.position).arg(measured).arg(truth);
    }
    // An empty string means every residual and every peak passed.
    return QString();
}
