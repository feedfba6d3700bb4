#pragma once

#include "simulatedframes.h"

#include <cstdint>

// The colour camera's automatic exposure, gain and white balance: after each
// video frame they move the settings toward the target, as far as a frame
// lets them, so that they settle over a few frames.
namespace AsiSimulation {

struct AutomaticModes
{
    bool exposure = false;
    bool gain = false;
    bool whiteBalanceRed = false;
    bool whiteBalanceBlue = false;
    long targetBrightness = 100;    // mean level of the picture, 0..255
    long maxExposureMs = 100;       // the automatic exposure's longest
    long maxGain = 150;             // the automatic gain's highest
    long minExposureUs = 32;
    long minWhiteBalance = 1;
    long maxWhiteBalance = 99;
};

// Mean levels above black of a 24-bit frame (blue, green, red per pixel):
// brightness over all pixels, the balance over the pixels no channel of
// which is saturated while they are most, else over all.
struct ColorLevels
{
    double brightness = 0;
    double balance[3] = {};      // blue, green, red
};

ColorLevels measureColorFrame(const Exposure &exposure, const uint8_t *frame);

// The settings for the next frame after a frame shot with shot that showed
// levels; settings whose automatic mode is off keep shot's values.
Exposure nextAutomaticExposure(const Exposure &shot, const ColorLevels &levels, const AutomaticModes &modes);

} // namespace AsiSimulation
