#pragma once

#include "calibration.h"
#include "laserwavelength.h"
#include "ramandata.h"

#include <QImage>
#include <QPersistentModelIndex>
#include <QString>
#include <QVector>

#include <cstdint>

// What a final exposure is taken with and for which location, read when it
// is requested; the laser options when its frame arrives.
struct ExposureSettings
{
    QPersistentModelIndex location; // invalid once the location is gone
    int exposureTime = -1; // s
    int gain = -1;
    double temperature = 0.0;
    QString ndFilter;
    QString objective;
    CalibrationParameters calibration{qQNaN(), qQNaN(), qQNaN()};
    CalibrationLines calibrationLines;
    // Those in force when the frame arrived, or corrected since.
    LaserWavelengthOptions laserOptions;
    // The device's number of the exposure, which tells whether it was disturbed.
    quint64 number = 0;
};

// One final exposure from its request to its location: the request, the
// frame, its spectra and pictures travel together, so that a correction or a
// store never pairs it with another exposure's data.
struct FinalExposure
{
    quint64 number = 0; // of the spectrum shown; 0: none
    ExposureSettings settings;
    RamanData<RawPixels> spectrum;
    QVector<uint16_t> frame;
    RamanData<Wavenumbers> processed;
    QImage sensorImage;
    QImage spectrumPlot;
};
