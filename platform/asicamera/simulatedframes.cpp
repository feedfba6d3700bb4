/*
 * Models the light that reaches the two simulated sensors and renders frames from it. On the
 * spectral side, per-column count rates come from a quadratic dispersion. With the lamp slide in
 * they are the calibration lamp's lines; otherwise they are the laser line, calcite Raman lines
 * and a fluorescence background, all scaled by the filter's transmission. renderSpectralFrame
 * spreads these rates over a band of rows and adds bias, dark counts, noise and fixed hot pixels.
 * renderColorFrame lights a generated grain picture with the specimen lamp, a vignette and the
 * white balance. The noise table, hot pixels and picture are built once on first use and shared by
 * every frame, and the noise is reproducible from the seed.
 */
#include "simulatedframes.h"

#include "autocalibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace AsiSimulation {

namespace {

// Wavelength in nm is c0 + c1·column + c2·column². Column 0 is therefore 525 nm and column 1000 is
// about 554.7 nm.
constexpr CalibrationParameters chipDispersion{-3e-7, 0.03, 525.0};
constexpr double laserNm = 532.0;
constexpr int bandCentre = 1760;
constexpr double bandHalfHeight = 50.0;

constexpr double lampLineWidth = 1.4;   // standard deviation in columns
constexpr double ramanLineWidth = 2.2;
// Rates for the lamp lines, reused in turn when there are more than six lines.
const double lampLineRates[] = {1.2e5, 0.5e5, 2.4e5, 1.8e5, 0.8e5, 3.0e5};
constexpr double laserRate = 2.5e5;     // what the edge filter lets through
constexpr double ramanRate = 3.0e5;     // the strongest line of the specimen
constexpr double fluorescenceRate = 1.5e4;
// Every column starts at this rate, and it is also the dark count rate per pixel.
constexpr double darkRate = 1.0;
constexpr double readNoiseVariance = 64.0;
constexpr int hotPixelCount = 256;

// Calcite: shift (1/cm) and relative strength.
struct RamanLine
{
    double shift;
    double strength;
};
const RamanLine calcite[] = {{155, 0.25}, {282, 0.35}, {712, 0.12}, {1086, 1.0}, {1436, 0.03}, {1749, 0.05}};

// Inverts wavelengthOf by solving the quadratic in a form that stays accurate when c2 is small.
// Example: 554.7 nm gives 59.4 / (0.03 + 0.0294) = 1000.
double columnOf(double wavelength)
{
    const CalibrationParameters &d = chipDispersion;
    return 2.0 * (wavelength - d.c0) / (d.c1 + std::sqrt(d.c1 * d.c1 + 4.0 * d.c2 * (wavelength - d.c0)));
}

double wavelengthOf(double column)
{
    const CalibrationParameters &d = chipDispersion;
    return (d.c2 * column + d.c1) * column + d.c0;
}

// Adds a Gaussian peaking at rate, computed only within ±8 widths of the centre. Columns off the
// chip are skipped, so a line near an edge is cut off.
void addLine(QVector<float> &rates, double wavelength, double rate, double width)
{
    const double centre = columnOf(wavelength);
    const int from = std::max(0, int(std::floor(centre - 8 * width)));
    const int to = std::min(rates.size() - 1, int(std::ceil(centre + 8 * width)));
    for (int c = from; c <= to; ++c)
        rates[c] += float(rate * std::exp(-0.5 * std::pow((c - centre) / width, 2)));
}

// Standard normal values, looked up by a cheap random index.
const std::array<float, 65536> &gaussianTable()
{
    // Built once, from a fixed engine seed, so every run draws the same values.
    static const std::array<float, 65536> table = [] {
        std::array<float, 65536> t{};
        std::mt19937 engine(20261214);
        std::normal_distribution<float> normal;
        for (float &v : t)
            v = normal(engine);
        return t;
    }();
    return table;
}

// Xorshift generator whose top 16 state bits index the 65536-entry table, giving a standard normal
// value per call. Multiplying the seed and adding 1 turns seed 0 into state 1, since a zero state
// would stay zero.
struct NoiseSource
{
    explicit NoiseSource(uint32_t seed)
        : state(seed * 2654435761u + 1u)
    {
    }
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return gaussianTable()[state >> 16];
    }
    uint32_t state;
};

struct HotPixel
{
    int column;
    int row;
};

// Fixed defects of the spectral chip, at most one per column.
const std::vector<HotPixel> &hotPixels()
{
    // Taking the first 256 columns of a shuffled list puts each hot pixel in a different column.
    // Rows are uniform, and the fixed seed gives the same defects on every run.
    static const std::vector<HotPixel> pixels = [] {
        std::mt19937 engine(4656);
        std::vector<int> columns(spectralChipWidth);
        for (int c = 0; c < spectralChipWidth; ++c)
            columns[size_t(c)] = c;
        std::shuffle(columns.begin(), columns.end(), engine);
        std::uniform_int_distribution<int> row(0, spectralChipHeight - 1);
        std::vector<HotPixel> list;
        for (int k = 0; k < hotPixelCount; ++k)
            list.push_back({columns[size_t(k)], row(engine)});
        return list;
    }();
    return pixels;
}

float bandProfile(int row)
{
    return float(std::exp(-std::pow((row - bandCentre) / bandHalfHeight, 8)));
}

// Chip column or row of an output position, mirrored when flipped.
int chipIndex(int start, int length, int position, bool mirrored)
{
    // Example: start 100, length 10, position 0 mirrored gives chip index 109.
    return start + (mirrored ? length - 1 - position : position);
}

// Reflectance of the specimen (blue, green, red in 0..1): mineral grains
// of a few colours, lightly textured.
const std::vector<float> &specimenReflectance()
{
    // Each 120-pixel cell holds one jittered seed point, and a pixel takes the colour of its
    // nearest seed. An extra ring of cells on every side ensures each pixel's 3×3 cell
    // neighbourhood exists.
    static const std::vector<float> picture = [] {
        const int w = imagingChipWidth;
        const int h = imagingChipHeight;
        const int cell = 120;
        // 1920/120 + 2 = 18 cells across and 1080/120 + 2 = 11 down.
        const int cellsX = w / cell + 2;
        const int cellsY = h / cell + 2;
        std::mt19937 engine(185);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float palette[][3] = {{0.35f, 0.55f, 0.75f},   // ochre
                                    {0.85f, 0.85f, 0.86f},   // calcite white
                                    {0.45f, 0.60f, 0.50f},   // grey green
                                    {0.25f, 0.30f, 0.62f},   // red iron oxide
                                    {0.55f, 0.50f, 0.48f}};  // grey
        struct Seed
        {
            float x, y;
            int colour;
        };
        std::vector<Seed> seeds(size_t(cellsX * cellsY));
        for (int j = 0; j < cellsY; ++j)
            for (int i = 0; i < cellsX; ++i)
                seeds[size_t(j * cellsX + i)] = {(i - 1 + unit(engine)) * cell, (j - 1 + unit(engine)) * cell,
                                                 int(unit(engine) * 4.999f)};
        std::vector<float> out(size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The +1 skips the outer ring. The largest ci is 1919/120 + 1 = 16, so ci + 1 = 17
                // is still a valid cell.
                const int ci = x / cell + 1;
                const int cj = y / cell + 1;
                float best = 1e30f;
                float second = 1e30f;
                int colour = 0;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        const Seed &s = seeds[size_t((cj + dj) * cellsX + ci + di)];
                        const float d = (s.x - x) * (s.x - x) + (s.y - y) * (s.y - y);
                        if (d < best) {
                            second = best;
                            best = d;
                            colour = s.colour;
                        } else if (d < second) {
                            second = d;
                        }
                    }
                // Dark grain boundaries and a fine texture.
                const float edge = std::min(1.0f, (std::sqrt(second) - std::sqrt(best)) / 6.0f);
                // A gentle wave of ±4 %, warped by the row.
                const float texture = 0.96f + 0.04f * std::sin(x * 0.05f + std::sin(y * 0.03f) * 2.0f);
                for (int k = 0; k < 3; ++k)
                    out[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)] =
                        palette[colour][k] * (0.3f + 0.7f * edge) * texture;
            }
        }
        return out;
    }();
    return picture;
}

uint16_t clip16(float value)
{
    // Clamping before conversion makes out-of-range floats saturate rather than wrap.
    return uint16_t(std::min(65535.0f, std::max(0.0f, value)));
}

uint8_t clip8(float value)
{
    return uint8_t(std::min(255.0f, std::max(0.0f, value)));
}

} // namespace

// 200 tenths of a dB per factor of ten: gain 60 is about ×2 and gain 200 is ×10.
double gainFactor(long gain)
{
    return std::pow(10.0, double(gain) / 200.0);
}

float colorBlackLevel(const Exposure &exposure)
{
    // Example: offset 10 gives black level 7.
    return float(exposure.offset) * 0.5f + 2.0f;
}

bool Exposure::operator==(const Exposure &o) const
{
    return region == o.region && exposureUs == o.exposureUs && gain == o.gain && offset == o.offset
           && flip == o.flip && whiteBalanceRed == o.whiteBalanceRed && whiteBalanceBlue == o.whiteBalanceBlue;
}

CalibrationParameters dispersion()
{
    return chipDispersion;
}

double laserWavelength()
{
    return laserNm;
}

QVector<double> mineralShifts()
{
    QVector<double> shifts;
    for (const RamanLine &line : calcite)
        shifts.append(line.shift);
    return shifts;
}

int spectralBandCentreRow()
{
    return bandCentre;
}

QVector<float> spectralColumnRates(const Scene &scene)
{
    // Every column starts at the dark rate, so even an empty scene has dark counts.
    QVector<float> rates(spectralChipWidth, float(darkRate));
    // With the lamp slide in, no specimen light reaches the chip. The columns hold only the lamp
    // lines if the lamp is on, otherwise only the dark rate.
    if (scene.lampSlideIn) {
        if (scene.calibrationLampOn) {
            const QVector<double> lines = calibrationReferenceLines();
            for (int k = 0; k < lines.size(); ++k)
                addLine(rates, lines[k], lampLineRates[k % 6], lampLineWidth);
        }
        return rates;
    }
    // Example: density 1 passes 10 %. The factor scales the laser, Raman and fluorescence light
    // alike.
    const double transmission = std::pow(10.0, -scene.filterDensity);
    addLine(rates, laserNm, laserRate * transmission, lampLineWidth);
    for (const RamanLine &line : calcite)
        addLine(rates, 1e7 / (1e7 / laserNm - line.shift), ramanRate * line.strength * transmission, ramanLineWidth);
    for (int c = 0; c < rates.size(); ++c) {
        const double lambda = wavelengthOf(c);
        // Fluorescence appears only on the long-wave side of the laser, as a broad Gaussian
        // centred at 610 nm.
        if (lambda > laserNm + 1.0)
            rates[c] += float(fluorescenceRate * transmission * std::exp(-std::pow((lambda - 610.0) / 70.0, 2)));
    }
    return rates;
}

void renderSpectralFrame(const Scene &scene, const Exposure &exposure, uint32_t seed, uint16_t *out)
{
    const QRect &r = exposure.region;
    const bool flipH = exposure.flip & 1;
    const bool flipV = exposure.flip & 2;
    const QVector<float> chipRates = spectralColumnRates(scene);
    // Converts rates per second into counts. Example: 20000 µs at gain 0 gives 0.02.
    const float scale = float(exposure.exposureUs * 1e-6 * gainFactor(exposure.gain));
    // Offset 0 puts the bias at 100 counts.
    const float bias = float(100 + 10 * exposure.offset);
    std::vector<float> columnCounts(size_t(r.width()));
    for (int x = 0; x < r.width(); ++x)
        columnCounts[size_t(x)] = chipRates[chipIndex(r.x(), r.width(), x, flipH)] * scale;
    const float dark = float(darkRate) * scale;

    NoiseSource noise(seed);
    for (int y = 0; y < r.height(); ++y) {
        const float band = bandProfile(chipIndex(r.y(), r.height(), y, flipV));
        uint16_t *row = out + size_t(y) * size_t(r.width());
        if (band < 1e-6f) {
            // Noise variance is twice the signal plus the read variance, for unlit rows and band
            // rows alike.
            const float sigma = std::sqrt(2.0f * dark + float(readNoiseVariance));
            for (int x = 0; x < r.width(); ++x)
                row[x] = clip16(bias + dark + sigma * noise.next());
            continue;
        }
        for (int x = 0; x < r.width(); ++x) {
            const float signal = columnCounts[size_t(x)] * band + dark;
            row[x] = clip16(bias + signal + std::sqrt(2.0f * signal + float(readNoiseVariance)) * noise.next());
        }
    }
    for (const HotPixel &p : hotPixels()) {
        if (!r.contains(p.column, p.row))
            continue;
        // Same mapping as chipIndex: r.right() − column equals r.x() + width − 1 − column.
        const int x = flipH ? r.right() - p.column : p.column - r.x();
        const int y = flipV ? r.bottom() - p.row : p.row - r.y();
        // Hot pixels overwrite the rendered value after the noise, at full scale.
        out[size_t(y) * size_t(r.width()) + size_t(x)] = 65535;
    }
}

void renderColorFrame(const Scene &scene, const Exposure &exposure, uint32_t seed, uint8_t *out)
{
    const QRect &r = exposure.region;
    const bool flipH = exposure.flip & 1;
    const bool flipV = exposure.flip & 2;
    const std::vector<float> &reflectance = specimenReflectance();
    // A full-white grain gives about 180 at 20 ms and gain 0.
    const float light = scene.specimenLampOn ? float(9000.0 * exposure.exposureUs * 1e-6 * gainFactor(exposure.gain)) : 0.0f;
    // Neutral at the library's initial balance (red 52, blue 95).
    const float balance[3] = {float(exposure.whiteBalanceBlue) / 95.0f, 1.0f, float(exposure.whiteBalanceRed) / 52.0f};
    const float black = colorBlackLevel(exposure);
    const float cx = imagingChipWidth / 2.0f;
    const float cy = imagingChipHeight / 2.0f;
    const float radius2 = cx * cx + cy * cy;

    NoiseSource noise(seed);
    for (int y = 0; y < r.height(); ++y) {
        const int chipY = chipIndex(r.y(), r.height(), y, flipV);
        for (int x = 0; x < r.width(); ++x) {
            const int chipX = chipIndex(r.x(), r.width(), x, flipH);
            // 1 at the chip centre, falling to 0.7 at the corners.
            const float vignette = 1.0f - 0.3f * ((chipX - cx) * (chipX - cx) + (chipY - cy) * (chipY - cy)) / radius2;
            // Indices are not checked here, so the region must lie within the imaging chip.
            const float *rgb = &reflectance[(size_t(chipY) * imagingChipWidth + size_t(chipX)) * 3];
            uint8_t *pixel = out + (size_t(y) * size_t(r.width()) + size_t(x)) * 3;
            for (int k = 0; k < 3; ++k)
                pixel[k] = clip8(black + rgb[k] * light * vignette * balance[k] + 1.5f * noise.next());
        }
    }
}

} // namespace AsiSimulation
