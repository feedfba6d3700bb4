#pragma once

#include "calibration.h"
#include "ramandata.h"

#include <QVarLengthArray>
#include <QVector>

// The emission lines of the calibration lamp in nm.
QVector<double> calibrationReferenceLines();

// Peaks found in a calibration-lamp spectrum (pixels) and the lamp lines (nm).
struct CalibrationPeakSet
{
    QVector<double> peakPositions;        // ascending
    QVector<double> referenceWavelengths; // ascending

    // The assignment of peaks to lamp lines whose parabola predicts all lines
    // best; residual -1 and no lines when no plausible assignment gives every
    // line a peak of its own within 3 pixels of where the fit puts the line.
    CalibrationLines matchCalibrationLines(double *residual = nullptr) const;
    // The peaks closer than 40 pixels to the pixel, in peak order.
    QVarLengthArray<double, 4> peaksNear(double pixel) const;
    // sqrt(sum of squared pixel distances from each line's predicted pixel to
    // its nearest peak) / number of lines.
    double residual(const CalibrationParameters &parameters) const;
};

// The peaks of a lamp spectrum, their heights taken above the local baseline.
CalibrationPeakSet findCalibrationPeaks(const RamanData<RawPixels> &spectrum, const QVector<double> &referenceWavelengths);
