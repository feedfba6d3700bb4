#pragma once

#include "ramandata.h"

#include <cmath>

// A spectrum in wavenumbers from its two vectors, for tables of test cases.
inline RamanData<Wavenumbers> makeSpectrum(const QVector<double> &x, const QVector<double> &y)
{
    RamanData<Wavenumbers> spectrum;
    spectrum.x = x;
    spectrum.y = y;
    return spectrum;
}

// A measured spectrum: three bands on a sloping background, 3000 points,
// scaled by the factor.
inline RamanData<Wavenumbers> measuredSpectrum(double scale = 1.0)
{
    RamanData<Wavenumbers> s;
    for (int i = 0; i < 3000; ++i) {
        const double x = 100.0 + 0.5 * i;
        double y = 200.0 + 0.05 * x;
        for (double centre : {465.0, 700.0, 1086.0})
            y += 1000.0 / (1.0 + std::pow((x - centre) / 5.0, 2));
        s.x.append(x);
        s.y.append(scale * y);
    }
    return s;
}
