#pragma once

// Parameters of peak detection and fingerprint comparison. Positions and
// widths are in x units (1/cm for Raman spectra); heights are relative to the
// spectrum's maximum. Brace initialisation with all sixteen values in this
// order is supported, as is the default construction with the defaults.
struct CorrelationParameters
{
    // Comparison: largest position difference at which two peaks still match.
    double maxWavenumDiff = 10;
    // Comparison: an unmatched peak is penalised in full only from this
    // multiple of the other spectrum's noise on.
    double unrecognizableNoiseFactor = 15;
    // Comparison: replaces an unmatched peak's penalty when that exceeds 1.
    double clearUnmatchedPenalty = 4;
    // Comparison: position difference up to which a match counts as perfect.
    double uncertaintyWavenumDiff = 1.5;
    // Comparison: widths are equal while the larger is at most this times the smaller.
    double uncertaintyWidth = 1.5;
    // Comparison: heights are equal while the larger is at most the square of
    // this times the smaller.
    double uncertaintyEnergy = 2.5;
    // Detection: multiple of the noise a candidate must reach and by which a
    // flank must lie below the top.
    double peakNoiseFactor = 25;
    // Detection: peaks below this multiple of the detection margin weigh less.
    double significantNoiseFactor = 15;
    // Detection: width of the flank window on each side of a candidate.
    double checkWidth = 16;
    // Detection: largest half-width of the parabola fit window.
    double halfFitSize = 4;
    // Detection: each flank must drop below this fraction of the top.
    double mustDropTo = 0.93;
    // Detection: flanks below this fraction mark a clear peak.
    double clearWhenDropsTo = 0.35;
    // Detection: weight multiplier of a clear peak.
    double clearExtraScore = 1.5;
    // Detection: least candidate height and least relative height of a peak.
    double minHeight = 0.005;
    // Detection: a peak must be narrower than this.
    double maxWidth = 70;
    // Comparison: unmatched peaks of the compared (other) fingerprint add no penalty.
    bool ignoreUnmatchedQueryPeaks = false;
};
