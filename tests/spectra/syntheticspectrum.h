#pragma once

#include "ramandata.h"

#include <QMetaType>
#include <QVector>

enum class BackgroundShape { FallingExponential, RisingExponential, Polynomial };
Q_DECLARE_METATYPE(BackgroundShape)

struct SyntheticPeak
{
    double position;
    double height;
    double width; // standard deviation of a Gaussian, half width of a Lorentzian
    bool lorentzian;
};

// A Raman-like spectrum from 100 to 3300 1/cm: a smooth fluorescence
// background plus Gaussian and Lorentzian peaks plus Gaussian noise (three
// times stronger at the ends), with its parts kept apart for checking a
// background removal.
struct SyntheticSpectrum
{
    RamanData<Wavenumbers> spectrum;
    QVector<double> background;
    QVector<double> peaks; // the sum of the peak profiles at each point
    QVector<SyntheticPeak> peakList;
    double noise = 0; // standard deviation away from the ends

    double backgroundRange() const;
    // Points where the peaks add less than the noise level.
    QVector<int> peakFreeIndices() const;
};

SyntheticSpectrum makeSyntheticSpectrum(BackgroundShape shape, int points, double noise, quint32 seed = 1);

// Compares corrected values (spectrum minus a baseline) with the truth: the
// largest deviation in the peak-free regions as a share of the background
// range, and the largest relative error of a peak height. Returns a
// description of the first failure, or an empty string.
QString checkCorrection(const SyntheticSpectrum &synthetic, const QVector<double> &corrected,
                        double residualShare, double heightShare);
