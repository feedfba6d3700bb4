#pragma once

#include "ramandata.h"

#include <cmath>

// A calibrated spectrum with one band, placed by seed, on a wavy background.
inline RamanData<Wavenumbers> benchSpectrum(int seed)
{
    RamanData<Wavenumbers> data;
    for (int i = 0; i < 4655; ++i) {
        data.x.append(-150.0 + i * 0.8123);
        data.y.append(1000.0 + 800.0 * std::exp(-std::pow((i - 1500 - seed) / 9.0, 2)) + std::sin(i * 0.37) * 5.0);
    }
    return data;
}
