#pragma once

#include "correlationparameters.h"
#include "ramandata.h"

#include <QVector>

// One detected peak. Peaks made from hand-placed lines carry width -1 and weight 1.
struct FingerprintPeak
{
    double position = 0;       // vertex of the fitted parabola, x units
    float width = -1;          // zero-crossing distance / (2 sqrt 2); -1 = not determined
    float relativeHeight = -1; // top sample / spectrum maximum; -1 = not determined
    float weight = 1;          // significance for scoring
};
Q_DECLARE_TYPEINFO(FingerprintPeak, Q_MOVABLE_TYPE);

// Agreement of two fingerprints: 0 to 10, or -1 when one has no peaks.
struct FingerprintScore
{
    float score = -1;
};

// The significant peaks of a spectrum normalised to maximum 1, with its x
// range and noise estimate. A default or failed fingerprint has no peaks and
// -1 in xMin, xMax and noise.
class SpectrumFingerprint
{
public:
    SpectrumFingerprint() = default;
    // Logs and stays empty when the spectrum is empty or its maximum is not 1.
    SpectrumFingerprint(const RamanData<Wavenumbers> &spectrum, const CorrelationParameters &p);

    // Scores this (the query) against other (a reference); see fingerprintcomparison.cpp.
    FingerprintScore compare(const SpectrumFingerprint &other, const CorrelationParameters &p) const;
    QVector<double> peakPositions() const;

    QVector<FingerprintPeak> peaks; // in order of detection: decreasing top value
    double xMin = -1;
    double xMax = -1;
    double noise = -1;
};

// Lower quartile of the non-zero chunk deviations of y; 0 when there is none.
float estimateNoise(const QVector<double> &y);
// sqrt(sum((y - mean)^2)) / chunkLength for the chunks [s, s + chunkLength)
// with s + chunkLength < y.size(); none for a chunk length below 1.
QVector<double> chunkDeviations(const QVector<double> &y, int chunkLength);

// Peaks of the values y at the positions spectrum.x, which must be evenly
// spaced and ascending and as many as the values; otherwise there are none.
template <XAxisUnit Unit>
QVector<FingerprintPeak> detectPeaks(const RamanData<Unit> &spectrum, const QVector<double> &y, double noise,
                                     const CorrelationParameters &p);

// 2 (fingerprint search) when the query shows peaks and its mean reaches 20
// times the noise of its normalised copy, else 1 (correlation search).
int chooseCorrelationMode(const RamanData<Wavenumbers> &query);
