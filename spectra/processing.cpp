/*
 * Runs the configurable processing chain on a spectrum of any x unit and supplies the fixed
 * options of the live identification. processSpectrum works on a copy, so the input stays
 * untouched, and each step sees the output of the step before it.
 */
#include "processing.h"

#include "controlpointbaseline.h"
#include "goldindecbaseline.h"
#include "splinebaseline.h"

template <XAxisUnit Unit>
RamanData<Unit> processSpectrum(const RamanData<Unit> &data, const ProcessingOptions &options)
{
    RamanData<Unit> result = data;
    if (result.x.isEmpty() || result.y.isEmpty())
        return result;
    // Cropping first means smoothing and background removal only see points inside [cropMin,
    // cropMax].
    if (options.flags & ProcessingFlag::Crop)
        result.crop(options.cropMin, options.cropMax);
    if (options.flags & ProcessingFlag::Smooth)
        result = result.smoothed(options.smoothOrder, options.smoothWidth);
    if (options.flags & ProcessingFlag::SubtractBaseline) {
        if (options.useGoldindec)
            result.y = subtractGoldindecBaseline(result.x, result.y, options.goldindecDecimation,
                                                 GoldindecWriteDumpFiles);
        else if (!options.controlPoints.isEmpty())
            result.y = subtractManualSplineBaseline(result, options.controlPoints);
        else
            result.y = subtractSplineBaseline(result, options.splineOrder, options.movePoints);
    }
    if (options.flags & ProcessingFlag::CropToView)
        result.crop(options.crop2Min, options.crop2Max);
    // With both normalisation flags set, the division by the maximum runs last and sets the final
    // scale.
    if (options.flags & ProcessingFlag::NormalizeNorm)
        result = result.normalizedByNorm();
    if (options.flags & ProcessingFlag::NormalizeMaximum)
        result = result.normalizedToMaximum();
    return result;
}

// Only flags and decimation change here. useGoldindec keeps its default of 1, which selects the
// iterative polynomial baseline.
ProcessingOptions defaultIdentificationOptions()
{
    ProcessingOptions options;
    options.goldindecDecimation = 16;
    options.flags = ProcessingFlag::SubtractBaseline;
    return options;
}

// The template is defined in this file, so only these three units link.
template RamanData<RawPixels> processSpectrum(const RamanData<RawPixels> &, const ProcessingOptions &);
template RamanData<Wavelengths> processSpectrum(const RamanData<Wavelengths> &, const ProcessingOptions &);
template RamanData<Wavenumbers> processSpectrum(const RamanData<Wavenumbers> &, const ProcessingOptions &);
