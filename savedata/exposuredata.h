#pragma once

#include "calibration.h"
#include "ramandata.h"

#include <QString>
#include <QVector>

// Exposure settings of one measured location with its spectra and raw frame.
struct ExposureData
{
    int exp_time = 0; // seconds
    int gain = 0;
    double cam_temp = 0.0; // sensor temperature in degrees Celsius
    QString ND_filter_used;
    QString exposure_objective;
    double objective_focal_length_camera = 0.0;
    double laser_wavelength = 0.0; // nm
    double slitwidth = 0.0;
    RamanData<Wavenumbers> rawSpectrum;
    RamanData<Wavenumbers> processedSpectrum;
    QVector<quint16> ccdRaw; // the sensor frame as delivered; width and height are not kept
    CalibrationLines calibrationLines;
};

// The location holds a spectral exposure, so that the settings above were
// measured. One given only a camera picture keeps them at zero; an exposure
// lasts at least a second.
bool hasExposure(const ExposureData &exposure);

// The same settings, spectra and frame; a number that is NaN in both counts
// as the same.
bool sameExposure(const ExposureData &a, const ExposureData &b);
