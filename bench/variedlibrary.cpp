/*
 * Builds a large synthetic library by cycling through the base minerals and perturbing each copy's
 * bands per round, then writes each variant as a spectrum text file.
 */
#include "variedlibrary.h"

#include "spectrumfiles.h"

#include <QDir>

SyntheticMineral variedMineral(int index)
{
    const QVector<SyntheticMineral> &minerals = syntheticMinerals();
    SyntheticMineral mineral = minerals[index % minerals.size()];
    const int round = index / minerals.size();
    for (int b = 0; b < mineral.bands.size(); ++b) {
        RamanBand &band = mineral.bands[b];
        // For non-negative index the shift is 0.7 times a value in -10..10: round 1, band 2 gives
        // (7 + 6) % 21 - 10 = 3, so +2.1. The intensity factor below lies in 0.6..0.96.
        band.position += 0.7 * ((round * 7 + b * 3) % 21 - 10);
        band.relativeIntensity *= 0.6 + 0.4 * (((round + b) * 13) % 10) / 10.0;
    }
    return mineral;
}

bool writeVariedLibrary(const QString &folder, int entries)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < entries; ++i) {
        const SyntheticMineral mineral = variedMineral(i);
        if (!writeSpectrumText(referenceSpectrum(mineral), QDir(folder).filePath(syntheticLibraryFileName(mineral, i)),
                               QString()))
            return false;
    }
    return true;
}
