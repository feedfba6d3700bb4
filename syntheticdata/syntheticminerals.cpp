/*
 * Generates synthetic Raman spectra from a fixed table of mineral bands. Clean reference spectra
 * are sums of Lorentzian bands on a 1/cm grid. Measured-looking spectra add a shift, a
 * fluorescence background placed by the seed, and seeded Gaussian noise. The table is built once
 * on first use and shared, and a mineral's position in it drives its file number, its example
 * conditions and its noise seed. writeSyntheticLibrary and writeExampleSpectra collect named
 * spectra and hand them to writeSpectra, which creates the folder and tries every file.
 */
#include "syntheticminerals.h"

#include "spectrumfiles.h"

#include <QDir>

#include <cmath>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;


double bandSum(const QVector<RamanBand> &bands, double x, double shift)
{
    double y = 0;
    for (const RamanBand &band : bands) {
        const double u = (x - band.position - shift) / (band.width / 2);
        y += band.relativeIntensity / (1 + u * u);
    }
    return y;
}

// A broad fluorescence hump on a slope, 1 at its highest within the range.
double fluorescence(double x, double centre)
{
    // The 900 sets how wide the hump is in 1/cm. The last term falls linearly with x, by 0.1 over
    // the 1670 1/cm from 80 to 1750.
    const double u = (x - centre) / 900;
    return 0.35 + 0.65 * std::exp(-u * u) - 0.1 * (x - 80) / 1670;
}

// Gaussian noise that is the same on every machine: Box-Muller over the
// raw 32-bit output of the Mersenne twister.
class Noise
{
public:
    // The engine is seeded per object, so two Noise objects with the same seed give the same
    // sequence.
    explicit Noise(quint32 seed)
        : engine(seed)
    {
    }
    double next()
    {
        // Adding 1 before dividing by 2^32 puts u1 in (0, 1], so the log below is never taken of
        // zero. An engine output of 4294967295 gives u1 = 1 and a sample of 0. Each sample draws
        // two engine outputs.
        const double u1 = (double(engine()) + 1.0) / 4294967296.0;
        const double u2 = double(engine()) / 4294967296.0;
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * pi * u2);
    }

private:
    std::mt19937 engine;
};

// A failed mkpath returns false before any file is tried.
bool writeSpectra(const QString &folder, const QVector<QPair<QString, RamanData<Wavenumbers>>> &files)
{
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    for (const auto &file : files)
        ok = writeSpectrumText(file.second, QDir(folder).filePath(file.first), QString()) && ok;
    return ok;
}

} // namespace

// Band positions (1/cm), relative intensities and widths of the main Raman
// bands of the pure minerals.
const QVector<SyntheticMineral> &syntheticMinerals()
{
    // Each row holds a name and its bands as (position, relative intensity, width). The order
    // matters: the index of a row sets its library file number, its example conditions and its
    // seed, and exampleMixMinerals picks rows by position.
    static const QVector<SyntheticMineral> minerals = {
        {QStringLiteral("Calcite"), {{1086, 1.0, 3}, {712, 0.12, 4}, {282, 0.35, 8}, {156, 0.25, 7}, {1436, 0.04, 6}}},
        {QStringLiteral("Aragonite"), {{1085, 1.0, 3}, {705, 0.1, 4}, {206, 0.35, 6}, {153, 0.3, 5}, {1463, 0.03, 6}}},
        {QStringLiteral("Dolomite"), {{1098, 1.0, 3}, {725, 0.12, 4}, {300, 0.3, 8}, {177, 0.25, 7}, {1443, 0.04, 6}}},
        {QStringLiteral("Magnesite"), {{1094, 1.0, 3}, {738, 0.1, 4}, {329, 0.35, 8}, {212, 0.25, 7}}},
        {QStringLiteral("Cerussite"), {{1054, 1.0, 3}, {1376, 0.05, 5}, {680, 0.05, 4}, {152, 0.3, 6}, {214, 0.1, 6}}},
        {QStringLiteral("Strontianite"), {{1072, 1.0, 3}, {701, 0.1, 4}, {180, 0.3, 6}, {148, 0.25, 6}, {246, 0.1, 6}}},
        {QStringLiteral("Malachite"),
         {{1492, 0.4, 10}, {1367, 0.3, 10}, {1098, 0.5, 6}, {433, 1.0, 8}, {270, 0.6, 8}, {178, 0.5, 8}}},
        {QStringLiteral("Azurite"),
         {{1578, 0.3, 8}, {1095, 0.6, 6}, {837, 0.2, 6}, {767, 0.15, 6}, {403, 1.0, 6}, {250, 0.6, 8}}},
        {QStringLiteral("Quartz"), {{464, 1.0, 7}, {355, 0.15, 6}, {264, 0.08, 8}, {206, 0.3, 12}, {128, 0.35, 6}}},
        {QStringLiteral("Gypsum"),
         {{1008, 1.0, 5}, {1136, 0.1, 8}, {670, 0.06, 6}, {618, 0.08, 6}, {494, 0.15, 8}, {415, 0.2, 8}}},
        {QStringLiteral("Anhydrite"),
         {{1017, 1.0, 4},
          {1160, 0.08, 6},
          {1128, 0.1, 6},
          {675, 0.08, 5},
          {628, 0.15, 5},
          {499, 0.2, 6},
          {416, 0.25, 6}}},
        {QStringLiteral("Baryte"), {{988, 1.0, 4}, {1140, 0.05, 6}, {617, 0.1, 5}, {462, 0.3, 5}, {453, 0.2, 5}}},
        {QStringLiteral("Celestine"), {{1000, 1.0, 4}, {1158, 0.04, 6}, {1110, 0.05, 6}, {620, 0.1, 5}, {456, 0.3, 5}}},
        {QStringLiteral("Anglesite"), {{978, 1.0, 4}, {1056, 0.05, 5}, {610, 0.1, 5}, {450, 0.2, 5}, {439, 0.3, 5}}},
        {QStringLiteral("Rutile"), {{610, 1.0, 40}, {447, 0.8, 35}, {240, 0.4, 60}, {143, 0.1, 8}}},
        {QStringLiteral("Anatase"), {{144, 1.0, 9}, {197, 0.1, 8}, {399, 0.25, 20}, {515, 0.2, 20}, {639, 0.3, 25}}},
        {QStringLiteral("Hematite"),
         {{225, 0.8, 8}, {293, 1.0, 10}, {411, 0.4, 15}, {498, 0.1, 15}, {612, 0.2, 20}, {1320, 0.5, 60}}},
        {QStringLiteral("Goethite"), {{243, 0.3, 12}, {299, 0.4, 12}, {385, 1.0, 15}, {479, 0.2, 20}, {550, 0.15, 25}}},
        {QStringLiteral("Pyrite"), {{343, 1.0, 6}, {379, 0.8, 6}, {430, 0.1, 8}}},
        {QStringLiteral("Cinnabar"), {{253, 1.0, 6}, {284, 0.3, 8}, {343, 0.4, 10}}},
        {QStringLiteral("Realgar"), {{183, 0.5, 5}, {193, 0.6, 5}, {220, 0.5, 5}, {343, 0.6, 6}, {355, 1.0, 6}}},
        {QStringLiteral("Orpiment"), {{136, 0.4, 6}, {154, 0.5, 6}, {293, 0.6, 8}, {310, 0.8, 8}, {355, 1.0, 8}}},
        {QStringLiteral("Sulfur"), {{153, 0.7, 5}, {219, 1.0, 5}, {434, 0.15, 5}, {473, 0.9, 6}}},
        {QStringLiteral("Diamond"), {{1332, 1.0, 3}}},
        {QStringLiteral("Corundum"),
         {{378, 0.25, 5}, {417, 1.0, 5}, {430, 0.15, 5}, {576, 0.15, 6}, {645, 0.1, 6}, {750, 0.15, 8}}},
        {QStringLiteral("Spinel"), {{312, 0.3, 10}, {407, 0.7, 10}, {666, 0.3, 15}, {767, 1.0, 12}}},
        {QStringLiteral("Forsterite"), {{545, 0.05, 8}, {608, 0.1, 8}, {824, 0.9, 6}, {856, 1.0, 6}, {965, 0.2, 8}}},
        {QStringLiteral("Zircon"),
         {{1008, 1.0, 6}, {974, 0.3, 6}, {439, 0.4, 6}, {356, 0.6, 6}, {224, 0.25, 6}, {202, 0.2, 6}}},
        {QStringLiteral("Fluorapatite"),
         {{963, 1.0, 5}, {1053, 0.1, 6}, {1082, 0.1, 6}, {591, 0.1, 6}, {432, 0.15, 6}}},
        {QStringLiteral("Albite"), {{479, 1.0, 6}, {508, 0.7, 6}, {291, 0.2, 8}, {185, 0.2, 8}, {764, 0.1, 8}}},
        {QStringLiteral("Microcline"), {{513, 1.0, 6}, {475, 0.4, 6}, {285, 0.2, 8}, {155, 0.2, 8}}},
        {QStringLiteral("Diopside"), {{1012, 0.6, 8}, {667, 1.0, 8}, {393, 0.3, 8}, {326, 0.3, 8}}},
        {QStringLiteral("Grossular"), {{880, 1.0, 8}, {826, 0.3, 8}, {548, 0.3, 8}, {373, 0.6, 8}}},
        {QStringLiteral("Talc"), {{195, 0.4, 6}, {362, 0.5, 6}, {677, 1.0, 6}, {1052, 0.1, 8}}},
        {QStringLiteral("Scheelite"), {{911, 1.0, 5}, {838, 0.2, 5}, {796, 0.2, 5}, {331, 0.3, 6}}},
        {QStringLiteral("Wulfenite"), {{870, 1.0, 5}, {768, 0.2, 5}, {354, 0.2, 6}, {317, 0.3, 6}}},
        {QStringLiteral("Cassiterite"), {{634, 1.0, 8}, {776, 0.2, 10}, {476, 0.1, 10}}},
        {QStringLiteral("Fluorite"), {{322, 1.0, 8}}},
    };
    return minerals;
}

RamanData<Wavenumbers> referenceSpectrum(const SyntheticMineral &mineral)
{
    RamanData<Wavenumbers> spectrum;
    // 1631 points: i = 0 gives x = 70 and i = 1630 gives x = 1700. Overlapping neighbours can
    // raise a peak above 1000 × its relative intensity.
    for (int i = 0; i <= 1630; ++i) {
        const double x = 70 + i;
        spectrum.x.append(x);
        spectrum.y.append(1000 * bandSum(mineral.bands, x, 0));
    }
    return spectrum;
}

RamanData<Wavenumbers> measuredSpectrum(const QVector<QPair<SyntheticMineral, double>> &components,
                                        const MeasurementConditions &conditions)
{
    constexpr double scale = 2000;
    // A new engine per call means the same seed and components always give the same spectrum.
    Noise noise(conditions.seed);
    // The seed picks one of seven hump centres from 700 to 1300. Seed 17 gives 17 % 7 = 3 and a
    // centre of 1000.
    const double centre = 700 + 100 * (conditions.seed % 7);
    RamanData<Wavenumbers> spectrum;
    // 2088 points from x = 80 to 80 + 0.8 × 2087 = 1749.6.
    for (int i = 0; i <= 2087; ++i) {
        const double x = 80 + 0.8 * i;
        double y = conditions.background * fluorescence(x, centre);
        for (const auto &component : components)
            y += component.second * bandSum(component.first.bands, x, conditions.shift);
        spectrum.x.append(x);
        // Background, bands and noise are all relative to a band of intensity 1 and are scaled
        // together by 2000, so a noise of 0.01 becomes a standard deviation of 20.
        spectrum.y.append(scale * (y + conditions.noise * noise.next()));
    }
    return spectrum;
}

MeasurementConditions exampleConditions(int index)
{
    MeasurementConditions conditions;
    // index % 5 − 2 runs from −2 to 2, so the shift runs from −1.5 to 1.5 and the background from
    // 0.5 to 1.5. Quartz at index 8 gets a shift of 0.75, a background of 1.25 and seed 25.
    conditions.shift = 0.75 * (index % 5 - 2);
    conditions.noise = 0.01;
    conditions.background = 0.5 + 0.25 * (index % 5);
    conditions.seed = quint32(17 + index);
    return conditions;
}

QString syntheticLibraryFileName(const SyntheticMineral &mineral, int index)
{
    // The number is padded with zeros to four digits and counts from 1. Quartz at index 8 becomes
    // "Quartz__SYN0009__…__900009.txt".
    return QStringLiteral("%1__SYN%2__Raman__532__0__unoriented__Raman_Data_Processed__%3.txt")
        .arg(mineral.name)
        .arg(index + 1, 4, 10, QLatin1Char('0'))
        .arg(900001 + index);
}

QPair<SyntheticMineral, SyntheticMineral> exampleMixMinerals()
{
    const QVector<SyntheticMineral> &minerals = syntheticMinerals();
    // These are positions in the table, so inserting a row before quartz would change the mix.
    return {minerals.at(0), minerals.at(8)}; // calcite and quartz
}

QString exampleMixFileName()
{
    const auto mix = exampleMixMinerals();
    // Gives "Calcite_Quartz_Mischung.txt" for the current table.
    return QStringLiteral("%1_%2_Mischung.txt").arg(mix.first.name, mix.second.name);
}

bool writeSyntheticLibrary(const QString &folder)
{
    const QVector<SyntheticMineral> &minerals = syntheticMinerals();
    QVector<QPair<QString, RamanData<Wavenumbers>>> files;
    for (int i = 0; i < minerals.size(); ++i)
        files.append({syntheticLibraryFileName(minerals[i], i), referenceSpectrum(minerals[i])});
    return writeSpectra(folder, files);
}

bool writeExampleSpectra(const QString &folder)
{
    const QVector<SyntheticMineral> &minerals = syntheticMinerals();
    QVector<QPair<QString, RamanData<Wavenumbers>>> files;
    for (int i = 0; i < minerals.size(); ++i) {
        files.append(
            {minerals[i].name + QStringLiteral(".txt"), measuredSpectrum({{minerals[i], 1.0}}, exampleConditions(i))});
    }
    const auto mix = exampleMixMinerals();
    // The index one past the last mineral gives the mix a seed that no single-mineral spectrum
    // uses. With 38 minerals it gets seed 55, a centre of 1300, a shift of 0.75 and a background
    // of 1.25.
    MeasurementConditions conditions = exampleConditions(int(minerals.size()));
    files.append({exampleMixFileName(), measuredSpectrum({{mix.first, 0.6}, {mix.second, 0.4}}, conditions)});
    return writeSpectra(folder, files);
}
