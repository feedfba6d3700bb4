#pragma once

#include "asicamerasimulation.h"

#include <QRect>
#include <QVector>

#include <cstdint>

// The light that reaches the simulated sensors and the frames made from it.
namespace AsiSimulation {

constexpr int spectralChipWidth = 4656;
constexpr int spectralChipHeight = 3520;
constexpr int imagingChipWidth = 1920;
constexpr int imagingChipHeight = 1080;

// Everything a frame depends on besides the scene.
struct Exposure
{
    QRect region;         // on the chip
    long exposureUs = 0;
    long gain = 0;        // 0.1 dB steps
    long offset = 0;
    long flip = 0;        // 1 horizontal, 2 vertical, 3 both
    long whiteBalanceRed = 52;
    long whiteBalanceBlue = 95;

    bool operator==(const Exposure &o) const;
};

// Signal factor of a gain in 0.1 dB steps.
double gainFactor(long gain);
// Level of an unlit pixel of a colour frame.
float colorBlackLevel(const Exposure &exposure);

// Counts per second per pixel at the middle of the spectral band, for every
// column of the chip.
QVector<float> spectralColumnRates(const Scene &scene);

// 16-bit frame of the region, row after row; noise from the seed.
void renderSpectralFrame(const Scene &scene, const Exposure &exposure, uint32_t seed, uint16_t *out);
// 24-bit frame of the region, blue green red per pixel.
void renderColorFrame(const Scene &scene, const Exposure &exposure, uint32_t seed, uint8_t *out);

} // namespace AsiSimulation
