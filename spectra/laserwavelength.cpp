/*
 * Finds the laser line in a wavelength spectrum and converts wavelength spectra to Raman shift.
 * extractLaserWavelength either returns the fixed wavelength or takes the strongest sample inside
 * the search window and refines it with a three-point parabola. Every failed check falls back to
 * the fixed wavelength. toWavenumbers chains the two steps.
 */
#include "laserwavelength.h"

#include "calibration.h"
#include "logcategories.h"

#include <algorithm>
#include <cmath>

double extractLaserWavelength(const RamanData<Wavelengths> &data, const LaserWavelengthOptions &options)
{
    // Any mode other than 1 runs the search.
    if (options.mode == 1)
        return options.fixedWavelength;
    const QVector<double> &x = data.x;
    const QVector<double> &y = data.y;
    if (!std::is_sorted(x.cbegin(), x.cend())) {
        qCWarning(lcDataAlgorithms) << "Refusing to extract laser wavelength from unsorted data";
        return options.fixedWavelength;
    }
    const int count = std::min(x.size(), y.size());
    // upper_bound relies on the sortedness checked above. i0 is the first sample above autoMin and
    // i1 the first above autoMax, so the window is [i0, i1). Requiring i1 < count below keeps x[k
    // + 1] in range.
    const int i0 = int(std::upper_bound(x.cbegin(), x.cbegin() + count, options.autoMin) - x.cbegin());
    const int i1 = int(std::upper_bound(x.cbegin(), x.cbegin() + count, options.autoMax) - x.cbegin());
    if (i0 == count || i1 == count) {
        qCWarning(lcDataAlgorithms) << "No data in laser peak search range";
        return options.fixedWavelength;
    }
    int k = i0;
    for (int i = i0 + 1; i < i1; ++i) {
        if (y[i] > y[k])
            k = i;
    }
    // When the window holds no sample, i0 equals i1 and k stays i0, so this branch also catches
    // that case.
    if (k == i0 || k == i1) {
        qCWarning(lcDataAlgorithms) << "Laser peak is at corner of search range, cannot determine wavelength";
        return options.fixedWavelength;
    }
    // The fit runs on offsets from x[k]. For points at offsets -1, 0, 1 with y 2, 4, 3, an exact
    // fit gives c1 = 0.5 and c2 = -1.5, so the vertex lies 0.5 / 3 ≈ 0.17 past x[k].
    const QuadraticCoefficients parabola =
        fitQuadratic({x[k - 1] - x[k], 0.0, x[k + 1] - x[k]}, {y[k - 1], y[k], y[k + 1]});
    // The negated test also rejects a NaN curvature.
    if (!(std::abs(parabola.c2) > 1e-12)) {
        qCWarning(lcDataAlgorithms) << "Laser peak is flat, cannot determine wavelength";
        return options.fixedWavelength;
    }
    const double wavelength = parabola.c1 / (parabola.c2 * -2.0) + x[k];
    qCDebug(lcDataAlgorithms) << "compued laser wavelength:" << wavelength;
    return wavelength;
}

RamanData<Wavenumbers> wavelengthToRamanShift(const RamanData<Wavelengths> &data, double laserWavelength)
{
    RamanData<Wavenumbers> result;
    result.y = data.y;
    // With x and y of different lengths, the result keeps y but gets an empty x.
    if (data.x.size() == data.y.size()) {
        result.x.resize(data.x.size());
        // Example: a 532 nm laser and x = 550 nm give 18797.0 - 18181.8 ≈ 615.2 1/cm.
        for (int i = 0; i < data.x.size(); ++i)
            result.x[i] = (1.0 / laserWavelength) * 1e7 - (1.0 / data.x[i]) * 1e7;
    }
    return result;
}

RamanData<Wavenumbers> toWavenumbers(const RamanData<Wavelengths> &data, const LaserWavelengthOptions &options)
{
    return wavelengthToRamanShift(data, extractLaserWavelength(data, options));
}
