#pragma once

#include "ramandata.h"

#include <QString>
#include <QVector>

class QTextStream;

// y = c2 * x^2 + c1 * x + c0
struct QuadraticCoefficients
{
    double c2;
    double c1;
    double c0;
};

// Pixel-to-wavelength map: wavelength(i) = c2 * i^2 + c1 * i + c0 (nm) for the
// 0-based sensor column i. All three NaN means there is no calibration.
using CalibrationParameters = QuadraticCoefficients;

// Calibration lines: x the pixel positions, y the reference wavelengths (nm).
struct CalibrationLines
{
    QVector<double> x;
    QVector<double> y;
};

// Least-squares parabola through the points (x[i], y[i]). Fewer than three
// distinct x values (or non-finite input) give all three coefficients NaN.
QuadraticCoefficients fitQuadratic(const QVector<double> &x, const QVector<double> &y);

// Reads "wavelength pixel" lines; an empty path reads the default calibration
// file. Lines without two readable numbers are skipped with a warning.
CalibrationLines loadCalibrationLines(const QString &path = QString());
// The same for the file at path, but false and empty lines, with nothing
// logged, when the file cannot be opened; callers that read many files
// report those themselves.
bool readCalibrationLines(const QString &path, CalibrationLines *lines);
// Warns that the calibration-lines file at path cannot be opened, and
// the files of `others` more locations neither.
void warnUnreadCalibrationLines(const QString &path, int others = 0);
// Writes one "wavelength pixel" line per entry to an open stream.
void writeCalibrationLines(const CalibrationLines &lines, QTextStream &stream);

// The fit of the default calibration file's lines, or all NaN.
CalibrationParameters currentCalibration();

// Replaces x by the wavelength of each column index; without a usable
// calibration (c2 not finite) the input comes back re-tagged, x unchanged.
RamanData<Wavelengths> applyCalibration(const RamanData<RawPixels> &data, const CalibrationParameters &parameters);
