#pragma once

#include "ramandata.h"

// A spectrum in wavenumbers from its two vectors, for tables of test cases.
inline RamanData<Wavenumbers> makeSpectrum(const QVector<double> &x, const QVector<double> &y)
{
    RamanData<Wavenumbers> spectrum;
    spectrum.x = x;
    spectrum.y = y;
    return spectrum;
}
