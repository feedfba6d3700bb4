#include "autocalibration.h"

#include "fingerprint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double nearbyPeakDistance = 40.0;
// Farthest a lamp line may lie from where the fitted dispersion puts it, in pixels.
constexpr double maxLineOffset = 3.0;
// Points on each side of the running median that serves as the local baseline:
// far wider than a lamp line, narrower than the gap between two lines.
constexpr int baselineHalfWidth = 25;

// Stricter than the defaults: lamp lines are sharp and stand far above the noise.
CorrelationParameters lampPeakParameters()
{
    CorrelationParameters p;
    p.peakNoiseFactor = 40;
    p.checkWidth = 5;
    p.halfFitSize = 2;
    p.mustDropTo = 0.96;
    p.minHeight = 0.02;
    return p;
}

// A dispersion the spectrometer can have: offset 450 to 580 nm, rising, and
// not curving up.
bool isPlausible(const CalibrationParameters &c)
{
    return c.c0 >= 450.0 && c.c0 <= 580.0 && c.c1 >= 0.001 && std::abs(c.c2) <= 1e-5 && c.c2 <= 0.0;
}

// The pixel p with c2 p^2 + c1 p + c0 = wavelength on the rising branch,
// (root - c1) / (2 c2), in the form that does not cancel for the sign of c1;
// for c1 >= 0 that form also holds for c2 = 0. NaN when there is no such p.
double predictPixel(const CalibrationParameters &c, double wavelength)
{
    const double offset = wavelength - c.c0;
    const double root = std::sqrt(c.c1 * c.c1 + 4.0 * c.c2 * offset);
    return c.c1 >= 0.0 ? 2.0 * offset / (c.c1 + root) : (root - c.c1) / (2.0 * c.c2);
}

// The first of equally near peaks; peaks must not be empty.
double nearestPeak(const QVector<double> &peaks, double pixel)
{
    double best = peaks.first();
    for (double peak : peaks) {
        if (std::abs(peak - pixel) < std::abs(best - pixel))
            best = peak;
    }
    return best;
}

// The values less their running median: peak heights above the local
// baseline, whatever bias or background the frame carries.
QVector<double> aboveLocalBaseline(const QVector<double> &y)
{
    const int n = y.size();
    QVector<double> result(n);
    std::vector<double> window;
    window.reserve(2 * baselineHalfWidth + 1);
    for (int i = 0; i < n; ++i) {
        window.assign(y.cbegin() + std::max(0, i - baselineHalfWidth),
                      y.cbegin() + std::min(n, i + baselineHalfWidth + 1));
        const auto middle = window.begin() + window.size() / 2;
        std::nth_element(window.begin(), middle, window.end());
        result[i] = y[i] - *middle;
    }
    return result;
}

// Every lamp line has a peak of its own: the lines ascend, so must their peaks.
bool distinctPeaks(const CalibrationLines &lines)
{
    return std::adjacent_find(lines.x.cbegin(), lines.x.cend(), [](double a, double b) { return !(a < b); })
           == lines.x.cend();
}

// Every line's peak lies within maxLineOffset of where the fit puts the line.
bool fitsEveryLine(const CalibrationParameters &fit, const CalibrationLines &lines)
{
    for (int k = 0; k < lines.x.size(); ++k) {
        if (!(std::abs(predictPixel(fit, lines.y[k]) - lines.x[k]) <= maxLineOffset))
            return false;
    }
    return true;
}

bool allFinite(const CalibrationParameters &c)
{
    return std::isfinite(c.c0) && std::isfinite(c.c1) && std::isfinite(c.c2);
}

} // namespace

QVector<double> calibrationReferenceLines()
{
    static const QVector<double> lines{545.165, 549.587, 555.8702, 557.254, 560.673, 565.07};
    return lines;
}

CalibrationPeakSet findCalibrationPeaks(const RamanData<RawPixels> &spectrum, const QVector<double> &referenceWavelengths)
{
    const QVector<double> heights = aboveLocalBaseline(spectrum.y);
    const float noise = estimateNoise(heights);
    const QVector<FingerprintPeak> peaks = detectPeaks(spectrum, heights, noise, lampPeakParameters());
    CalibrationPeakSet set;
    set.peakPositions.reserve(peaks.size());
    for (const FingerprintPeak &peak : peaks)
        set.peakPositions.append(peak.position);
    std::sort(set.peakPositions.begin(), set.peakPositions.end());
    set.referenceWavelengths = referenceWavelengths;
    std::sort(set.referenceWavelengths.begin(), set.referenceWavelengths.end());
    return set;
}

QVarLengthArray<double, 4> CalibrationPeakSet::peaksNear(double pixel) const
{
    QVarLengthArray<double, 4> near;
    for (double peak : peakPositions) {
        if (std::abs(peak - pixel) < nearbyPeakDistance)
            near.append(peak);
    }
    return near;
}

double CalibrationPeakSet::residual(const CalibrationParameters &parameters) const
{
    if (peakPositions.isEmpty() || referenceWavelengths.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (double wavelength : referenceWavelengths) {
        const double pixel = predictPixel(parameters, wavelength);
        const double distance = nearestPeak(peakPositions, pixel) - pixel;
        sum += distance * distance;
    }
    return std::sqrt(sum) / referenceWavelengths.size();
}

// Every pair of peaks taken as the outer lamp lines, with every peak near the
// linearly expected place of the middle line, gives a three-point parabola;
// each plausible one assigns every lamp line its nearest peak, and the refit
// of the assignment that predicts the lines best wins. Candidates that give
// two lines one peak, whose refit misses a line by more than maxLineOffset,
// or whose refit or residual is not finite are skipped.
CalibrationLines CalibrationPeakSet::matchCalibrationLines(double *residualOut) const
{
    const int lineCount = referenceWavelengths.size();
    CalibrationLines best;
    double bestResidual = -1.0;
    if (lineCount >= 3) {
        const double first = referenceWavelengths.first();
        const double last = referenceWavelengths.last();
        const double middle = referenceWavelengths[lineCount / 2];
        const double middleFraction = (middle - first) / (last - first);
        CalibrationLines candidate;
        for (int i = 0; i < peakPositions.size(); ++i) {
            for (int j = i + 1; j < peakPositions.size(); ++j) {
                const double pa = peakPositions[i];
                const double pb = peakPositions[j];
                for (double pc : peaksNear(middleFraction * (pb - pa) + pa)) {
                    if (pc == pa || pc == pb)
                        continue;
                    const CalibrationParameters guess = fitQuadratic({pa, pc, pb}, {first, middle, last});
                    if (!isPlausible(guess))
                        continue;
                    candidate.x.resize(0);
                    candidate.y.resize(0);
                    for (double wavelength : referenceWavelengths) {
                        candidate.x.append(nearestPeak(peakPositions, predictPixel(guess, wavelength)));
                        candidate.y.append(wavelength);
                    }
                    if (!distinctPeaks(candidate))
                        continue;
                    const CalibrationParameters refit = fitQuadratic(candidate.x, candidate.y);
                    if (!allFinite(refit) || !fitsEveryLine(refit, candidate))
                        continue;
                    const double r = residual(refit);
                    if (std::isfinite(r) && (bestResidual < 0.0 || r < bestResidual)) {
                        best = candidate;
                        bestResidual = r;
                    }
                }
            }
        }
    }
    if (residualOut)
        *residualOut = bestResidual;
    if (bestResidual < 0.0)
        return {};
    return best;
}
