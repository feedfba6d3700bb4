/*
 * Decides whether a location was exposed and whether two exposures match, comparing each field
 * with == except the single doubles, where two NaNs also match.
 */
#include "exposuredata.h"

#include <QtMath>

namespace {

bool sameNumber(double a, double b)
{
    // NaN never equals itself under ==, so without the second test a NaN field would make an
    // exposure differ from an exact copy of itself.
    return a == b || (qIsNaN(a) && qIsNaN(b));
}

template<XAxisUnit Unit>
bool sameSpectrum(const RamanData<Unit> &a, const RamanData<Unit> &b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

bool hasExposure(const ExposureData &exposure)
{
    // A picture-only location has exp_time 0 and an empty spectrum and frame, so it gives false;
    // any one of the three is enough for true.
    return exposure.exp_time > 0 || !exposure.rawSpectrum.x.isEmpty() || !exposure.ccdRaw.isEmpty();
}

bool sameExposure(const ExposureData &a, const ExposureData &b)
{
    return a.exp_time == b.exp_time && a.gain == b.gain && sameNumber(a.cam_temp, b.cam_temp)
           && a.ND_filter_used == b.ND_filter_used && a.exposure_objective == b.exposure_objective
           && sameNumber(a.objective_focal_length_camera, b.objective_focal_length_camera)
           && sameNumber(a.laser_wavelength, b.laser_wavelength) && sameNumber(a.slitwidth, b.slitwidth)
           && sameSpectrum(a.rawSpectrum, b.rawSpectrum) && sameSpectrum(a.processedSpectrum, b.processedSpectrum)
           && a.ccdRaw == b.ccdRaw && a.calibrationLines.x == b.calibrationLines.x
           && a.calibrationLines.y == b.calibrationLines.y;
}
