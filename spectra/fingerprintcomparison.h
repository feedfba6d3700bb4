#pragma once

#include "fingerprint.h"

#include <QVector>

// One candidate pairing of peak a of the query with peak b of the reference,
// alive during one comparison.
struct PeakMatch
{
    double positionDiff = 0; // a.position - b.position
    double heightRatio = 1;  // a / b relative height; 1 when either is undetermined (-1)
    double widthRatio = 1;   // a / b width; 1 when either is undetermined (-1)
    double weightMean = 0;
    bool unmatched = true; // until the pair scores
    FingerprintPeak a;
    FingerprintPeak b;
};
Q_DECLARE_TYPEINFO(PeakMatch, Q_MOVABLE_TYPE);

// Scores the pairings in order on top of startTotal, summing in single
// precision; marks those that score and removes their peaks (the first with
// the same position) from unmatchedA and unmatchedB.
double scorePeakMatches(QVector<PeakMatch> &matches, double startTotal, const CorrelationParameters &p,
                        QVector<FingerprintPeak> &unmatchedA, QVector<FingerprintPeak> &unmatchedB);

// The peaks of both sorted by position, each kept only 10 or more beyond the
// last kept one; mean noise and joint x range.
SpectrumFingerprint combineFingerprints(const SpectrumFingerprint &a, const SpectrumFingerprint &b);
// The same into merged, reusing its storage, so repeated merges allocate nothing.
void combineFingerprints(const SpectrumFingerprint &a, const SpectrumFingerprint &b, SpectrumFingerprint &merged);
