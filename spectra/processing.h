#pragma once

#include "ramandata.h"

#include <QVector>

// Bits of ProcessingOptions::flags: which steps of processSpectrum run. The
// steps run in the order of processSpectrum, not of the bit values.
namespace ProcessingFlag {
enum Flag : unsigned int {
    SubtractBaseline = 0x02,
    Smooth = 0x04,
    NormalizeNorm = 0x08,    // division by sqrt(sum(y^2) / 10)
    Crop = 0x10,             // cut to [cropMin, cropMax]
    NormalizeMaximum = 0x40, // division by the maximum
    CropToView = 0x80        // cut to [crop2Min, crop2Max] after the background removal
};
}

struct ProcessingOptions
{
    int smoothOrder = 2;
    int smoothWidth = 5;
    int goldindecDecimation = 1; // every n-th point enters the iterative polynomial baseline
    int splineOrder = 8;         // segments of the automatic spline baseline
    bool movePoints = false;     // lets the automatic spline baseline move its support points
    QVector<double> controlPoints;
    unsigned int flags = 0;
    int useGoldindec = 1; // non-zero: background by the iterative polynomial method
    double cropMin = 0;
    double cropMax = 0;
    double crop2Min = 0;
    double crop2Max = 0;
};

// Crop, smooth, remove the background, crop to the view, normalise by the
// norm, normalise to the maximum: each step only when its flag is set. The
// background comes from the iterative polynomial method when useGoldindec is
// set, else from the control points when there are any, else from the
// automatic spline. An empty spectrum comes back unchanged.
template <XAxisUnit Unit>
RamanData<Unit> processSpectrum(const RamanData<Unit> &data, const ProcessingOptions &options);

// Background removal by the iterative polynomial method on every 16th point,
// nothing else: the options of the live identification.
ProcessingOptions defaultIdentificationOptions();
