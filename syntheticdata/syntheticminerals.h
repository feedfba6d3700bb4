#pragma once

#include "ramandata.h"

#include <QString>
#include <QVector>

// One Raman band: position in 1/cm, height relative to the strongest band,
// full width at half maximum in 1/cm.
struct RamanBand
{
    double position;
    double relativeIntensity;
    double width;
};

// A mineral with the positions and relative intensities of its main Raman
// bands between 100 and 1600 1/cm, as published for the pure phase.
struct SyntheticMineral
{
    QString name; // as in the built-in chemistry table
    QVector<RamanBand> bands;
};

// About thirty common minerals, each distinct enough to be told apart.
const QVector<SyntheticMineral> &syntheticMinerals();

// The clean reference spectrum: Lorentzian bands, 70 to 1700 1/cm in steps
// of 1, maximum 1000.
RamanData<Wavenumbers> referenceSpectrum(const SyntheticMineral &mineral);

// How a measured spectrum differs from the reference.
struct MeasurementConditions
{
    double shift = 0;        // added to every band position, 1/cm
    double noise = 0.01;     // standard deviation relative to the strongest band
    double background = 1.0; // height of the fluorescence background relative to the strongest band
    quint32 seed = 1;
};

// A measured-looking spectrum of mixed minerals (mineral, share): the bands
// of each scaled by its share, shifted, on a fluorescence background with
// Gaussian noise; 80 to 1750 1/cm in steps of 0.8, strongest band near 2000.
RamanData<Wavenumbers> measuredSpectrum(const QVector<QPair<SyntheticMineral, double>> &components,
                                        const MeasurementConditions &conditions);

// The conditions of the example spectrum of the index-th mineral: a shift
// of at most 1.5 1/cm, 1 % noise and a background of its own.
MeasurementConditions exampleConditions(int index);

// The library file name of the index-th mineral, in the layout that the
// reference library reads: "Calcite__SYN0001__Raman__532__0__unoriented__Raman_Data_Processed__900001.txt".
QString syntheticLibraryFileName(const SyntheticMineral &mineral, int index);

// The two minerals of the example mix and the mix's file name.
QPair<SyntheticMineral, SyntheticMineral> exampleMixMinerals();
QString exampleMixFileName();

// Writes one reference spectrum per mineral into folder (created when
// missing). False when a file could not be written.
bool writeSyntheticLibrary(const QString &folder);

// Writes one measured-looking spectrum per mineral ("Calcite.txt") and the
// mix of two into folder (created when missing). False when a file could not
// be written.
bool writeExampleSpectra(const QString &folder);
