#include "fingerprintcomparison.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// Merged peaks closer than this (1/cm) to the last kept one are dropped.
constexpr double mergeSeparation = 10.0;

// Scratch space of one thread's comparisons, reused so that a comparison
// allocates nothing once the buffers have grown.
struct ComparisonScratch
{
    QVector<PeakMatch> matches;
    QVector<int> partnerInOther; // per query peak: its pair from the first pass, or -1
    QVector<FingerprintPeak> unmatchedThis;
    QVector<FingerprintPeak> unmatchedOther;
};

// A missing peak near the low end of the joint x range counts less: the
// factor rises from 0 at lo to 1 at the position e (the x at 7 % of the
// range). It is 1 throughout when a fingerprint has no range or e is not
// above 0, where the ramp would turn negative or divide by zero.
class EdgeFactor
{
public:
    EdgeFactor(const SpectrumFingerprint &a, const SpectrumFingerprint &b)
        : m_lo(std::min(a.xMin, b.xMin))
        , m_e(m_lo + 0.07 * (std::max(a.xMax, b.xMax) - m_lo))
        , m_flat(m_lo == -1.0 || !(m_e > 0.0))
    {
    }

    double operator()(double position) const { return m_flat ? 1.0 : qBound(0.0, (position - m_lo) / m_e, 1.0); }

private:
    double m_lo;
    double m_e;
    bool m_flat;
};

bool strictlyInside(double position, const SpectrumFingerprint &f)
{
    return f.xMin < position && position < f.xMax;
}

// The first of equally near peaks.
int nearestPeak(const QVector<FingerprintPeak> &peaks, double position)
{
    int best = 0;
    double bestDistance = std::abs(peaks[0].position - position);
    for (int k = 1; k < peaks.size(); ++k) {
        const double distance = std::abs(peaks[k].position - position);
        best = distance < bestDistance ? k : best;
        bestDistance = std::min(bestDistance, distance); // keeps bestDistance when distance is NaN
    }
    return best;
}

double ratioOf(float a, float b)
{
    return std::min(a, b) == -1.0f ? 1.0 : double(a) / double(b);
}

PeakMatch makeMatch(const FingerprintPeak &a, const FingerprintPeak &b)
{
    PeakMatch match;
    match.positionDiff = a.position - b.position;
    match.heightRatio = ratioOf(a.relativeHeight, b.relativeHeight);
    match.widthRatio = ratioOf(a.width, b.width);
    match.weightMean = (double(a.weight) + double(b.weight)) / 2.0;
    match.a = a;
    match.b = b;
    return match;
}

void removePeakAt(QVector<FingerprintPeak> &peaks, double position)
{
    const auto found = std::find_if(peaks.begin(), peaks.end(),
                                    [position](const FingerprintPeak &q) { return q.position == position; });
    if (found != peaks.end())
        peaks.erase(found);
}

// Copies into target's own storage, which later removals then reuse.
void copyInto(QVector<FingerprintPeak> &target, const QVector<FingerprintPeak> &source)
{
    target.resize(source.size());
    std::copy(source.cbegin(), source.cend(), target.begin());
}

// Penalties of the peaks missing from a fingerprint with the given noise.
double penalties(const QVector<FingerprintPeak> &missing, double noise, const EdgeFactor &edge,
                 const CorrelationParameters &p)
{
    double sum = 0.0;
    for (const FingerprintPeak &q : missing) {
        const double visibility = qBound(0.0, q.relativeHeight / (noise * p.unrecognizableNoiseFactor), 1.0);
        const double penalty = q.weight * edge(q.position) * visibility;
        sum += penalty > 1.0 ? p.clearUnmatchedPenalty : penalty;
    }
    return sum;
}

// Ascending position with NaN last, which keeps the order strict and weak.
bool byPosition(const FingerprintPeak &a, const FingerprintPeak &b)
{
    return a.position < b.position || (std::isnan(b.position) && !std::isnan(a.position));
}

} // namespace

FingerprintScore SpectrumFingerprint::compare(const SpectrumFingerprint &other, const CorrelationParameters &p) const
{
    if (peaks.isEmpty() || other.peaks.isEmpty())
        return {};

    thread_local ComparisonScratch scratch;
    QVector<PeakMatch> &matches = scratch.matches;
    QVector<int> &partner = scratch.partnerInOther;
    matches.resize(0);
    partner.resize(peaks.size());
    for (int i = 0; i < peaks.size(); ++i) {
        partner[i] = -1;
        if (strictlyInside(peaks[i].position, other)) {
            partner[i] = nearestPeak(other.peaks, peaks[i].position);
            matches.append(makeMatch(peaks[i], other.peaks[partner[i]]));
        }
    }
    for (int j = 0; j < other.peaks.size(); ++j) {
        if (!strictlyInside(other.peaks[j].position, *this))
            continue;
        const int i = nearestPeak(peaks, other.peaks[j].position);
        if (partner[i] != j)
            matches.append(makeMatch(peaks[i], other.peaks[j]));
    }

    copyInto(scratch.unmatchedThis, peaks);
    copyInto(scratch.unmatchedOther, other.peaks);
    const double total = scorePeakMatches(matches, 0.0, p, scratch.unmatchedThis, scratch.unmatchedOther);
    double matchedWeight = 0.0;
    for (const PeakMatch &match : qAsConst(matches)) {
        if (!match.unmatched)
            matchedWeight += match.weightMean;
    }

    const EdgeFactor edge(*this, other);
    double denominator = matchedWeight + penalties(scratch.unmatchedThis, other.noise, edge, p);
    if (!p.ignoreUnmatchedQueryPeaks)
        denominator += penalties(scratch.unmatchedOther, noise, edge, p);
    const double score = std::abs(denominator) > 1e-12 ? 10.0 * total / denominator : 10.0 * total;
    // Keeps single-precision rounding of a perfect match from passing 10.
    return {float(qBound(0.0, score, 10.0))};
}

double scorePeakMatches(QVector<PeakMatch> &matches, double startTotal, const CorrelationParameters &p,
                        QVector<FingerprintPeak> &unmatchedA, QVector<FingerprintPeak> &unmatchedB)
{
    float total = float(startTotal);
    for (PeakMatch &match : matches) {
        // Pairs of weak peaks get up to twice the position tolerance.
        const float c = qBound(1.0f, float(1.0 / std::sqrt(match.weightMean)), 2.0f);
        const double fullTolerance = c * p.uncertaintyWavenumDiff;
        const double largestTolerance = c * p.maxWavenumDiff;
        const double d = std::abs(match.positionDiff);
        if (std::isnan(d) || d > largestTolerance)
            continue;
        double s = 1.0;
        if (d > fullTolerance)
            s = 1.0 - (d - fullTolerance) / (largestTolerance - fullTolerance);
        const double wr = match.widthRatio > 1.0 ? 1.0 / match.widthRatio : match.widthRatio;
        if (wr < 1.0 / p.uncertaintyWidth)
            s *= wr * 0.2 * p.uncertaintyWidth + 0.8;
        const double hr = match.heightRatio > 1.0 ? 1.0 / match.heightRatio : match.heightRatio;
        if (std::sqrt(hr) < 1.0 / p.uncertaintyEnergy)
            s *= hr * 0.7 * p.uncertaintyEnergy + 0.3;
        match.unmatched = false;
        removePeakAt(unmatchedA, match.a.position);
        removePeakAt(unmatchedB, match.b.position);
        total = float(total + s * match.weightMean);
    }
    return total;
}

SpectrumFingerprint combineFingerprints(const SpectrumFingerprint &a, const SpectrumFingerprint &b)
{
    SpectrumFingerprint merged;
    combineFingerprints(a, b, merged);
    return merged;
}

void combineFingerprints(const SpectrumFingerprint &a, const SpectrumFingerprint &b, SpectrumFingerprint &merged)
{
    if (&merged == &a || &merged == &b) {
        merged = combineFingerprints(a, b);
        return;
    }
    QVector<FingerprintPeak> &peaks = merged.peaks;
    peaks.resize(a.peaks.size() + b.peaks.size());
    std::copy(b.peaks.cbegin(), b.peaks.cend(), std::copy(a.peaks.cbegin(), a.peaks.cend(), peaks.begin()));
    std::sort(peaks.begin(), peaks.end(), byPosition);
    int kept = 0;
    for (int k = 0; k < peaks.size(); ++k) {
        if (kept == 0 || peaks[k].position - peaks[kept - 1].position >= mergeSeparation)
            peaks[kept++] = peaks[k];
    }
    peaks.resize(kept);
    merged.noise = (a.noise + b.noise) / 2.0;
    merged.xMin = std::min(a.xMin, b.xMin);
    merged.xMax = std::max(a.xMax, b.xMax);
}
