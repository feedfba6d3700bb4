#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

// Unit of a spectrum's x axis, part of the spectrum's type.
enum XAxisUnit {
    RawPixels = 1,   // sensor column index of the spectral camera
    Wavelengths = 2, // nm, after wavelength calibration
    Wavenumbers = 3  // Raman shift in 1/cm
};

// Bin width (1/cm) of the grid on which query and library spectra are compared.
constexpr double commonGridBinWidth = 1.25;

// Largest grid rebin produces, far beyond any Raman spectrum; wider x ranges
// are refused.
constexpr qint64 maxRebinnedPoints = 1000000;

// A spectrum: x positions (ascending) and intensities y of equal length.
// Operations that walk the points treat a spectrum whose vectors differ in
// length as having no points.
template <XAxisUnit Unit>
class RamanData
{
public:
    QVector<double> x;
    QVector<double> y;

    // Copy with unchanged values, tagged with another unit.
    template <XAxisUnit Target>
    RamanData<Target> withUnit() const
    {
        RamanData<Target> result;
        result.x = x;
        result.y = y;
        return result;
    }

    void reserve(int n)
    {
        x.reserve(n);
        y.reserve(n);
    }

    // y divided by its largest value, which is reported through maximumOut.
    // A maximum of 0 or a non-finite one gives an unchanged copy.
    RamanData normalizedToMaximum(double *maximumOut = nullptr) const;
    // y divided by sqrt(sum(y^2) / 10); an unusable norm gives an unchanged copy.
    RamanData normalizedByNorm() const;
    // Keeps the points with lo <= x <= hi; lo above hi empties the spectrum.
    void crop(double lo, double hi);
    RamanData rebinnedToCommonGrid() const;
    // Savitzky-Golay smoothing of y with the spacing x[1] - x[0]; spectra of
    // fewer than two points come back unchanged.
    RamanData smoothed(int polyorder, int npoints) const;
};

// Resamples onto the grid x = k * binWidth (see ramandata.cpp); data whose x
// already are k * binWidth for consecutive k come back unchanged. Input that
// rebinGridProblem() refuses gives an empty spectrum.
template <XAxisUnit Unit>
RamanData<Unit> rebin(const RamanData<Unit> &data, double binWidth);

// Why data cannot be rebinned onto the grid of binWidth: non-finite values,
// x not ascending, x beyond the grid's index range, or a grid of more than
// maxRebinnedPoints points. Empty when it can.
template <XAxisUnit Unit>
QString rebinGridProblem(const RamanData<Unit> &data, double binWidth);
// The part of rebinGridProblem() left once the values are known to be
// finite with ascending x and binWidth to be a valid width: the grid range.
template <XAxisUnit Unit>
QString rebinRangeProblem(const RamanData<Unit> &data, double binWidth);

// Reverses a spectrum whose x fall from the first to the last point, as the
// readers do. False when x are not ascending afterwards.
template <XAxisUnit Unit>
bool makeAscending(RamanData<Unit> &data);

// First eight hex digits of the SHA-256 of y (little-endian doubles).
template <XAxisUnit Unit>
QString spectrumHash(const RamanData<Unit> &data);

Q_DECLARE_METATYPE(RamanData<RawPixels>)
Q_DECLARE_METATYPE(RamanData<Wavenumbers>)
