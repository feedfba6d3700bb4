#pragma once

#include <QVector>

struct SavitzkyGolayParams
{
    int polyorder = 0;
    int npoints = 0;    // window length, odd
    double spacing = 0; // x distance between neighbouring points

    bool isValid() const;
    // Fuzzy in spacing: |a - b| * 1e12 <= min(|a|, |b|).
    bool operator==(const SavitzkyGolayParams &other) const;
};

uint qHash(const SavitzkyGolayParams &params, uint seed = 0);

// The npoints weights of the window, giving the fitted polynomial's value at
// the window centre; cached per thread.
QVector<double> savitzkyGolayCoefficients(const SavitzkyGolayParams &params);

// Smoothed values of y, same length; the end values are repeated outward.
// Invalid parameters give y unchanged, with a warning.
QVector<double> savitzkyGolaySmoothed(const QVector<double> &y, const SavitzkyGolayParams &params);
