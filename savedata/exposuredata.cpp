#include "exposuredata.h"

bool hasExposure(const ExposureData &exposure)
{
    return exposure.exp_time > 0 || !exposure.rawSpectrum.x.isEmpty() || !exposure.ccdRaw.isEmpty();
}
