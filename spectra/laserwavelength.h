#pragma once

#include "ramandata.h"

struct LaserWavelengthOptions
{
    int mode = 0;                // 0: find the laser line in the spectrum, 1: use fixedWavelength
    double autoMin = 0;          // search window, nm
    double autoMax = 0;
    double fixedWavelength = 0;  // nm; also the fallback of the search
};

// The laser wavelength in nm: fixed, or the parabola vertex of the strongest
// point inside the search window. Every failure of the search warns and
// gives fixedWavelength.
double extractLaserWavelength(const RamanData<Wavelengths> &data, const LaserWavelengthOptions &options);

// x' = 1e7 / laser - 1e7 / x (1/cm); y unchanged.
RamanData<Wavenumbers> wavelengthToRamanShift(const RamanData<Wavelengths> &data, double laserWavelength);

RamanData<Wavenumbers> toWavenumbers(const RamanData<Wavelengths> &data, const LaserWavelengthOptions &options);
