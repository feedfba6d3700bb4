/*
 * Measures a 24-bit colour frame on a sparse grid of pixels and turns the result into the settings
 * for the next frame. measureColorFrame returns the mean brightness and per-channel means above
 * the black level given by colorBlackLevel. nextAutomaticExposure takes those levels, the settings
 * the frame was shot with and the modes, and returns a copy in which only the enabled settings
 * have moved. Each change is held to a factor of two per call, so a caller that feeds every
 * frame's levels back settles over several frames.
 */
#include "automaticcontrols.h"

#include <algorithm>
#include <cmath>

namespace AsiSimulation {

namespace {

// Sampling starts at offset 3 in both directions. For a width of 1920 this reads columns 3, 10, …,
// 1914, which is 274 per row.
constexpr int sampleStep = 7;            // every 7th pixel of every 7th row
constexpr double brightnessBand = 0.08;  // no change within 8 % of the target
constexpr double balanceBand = 0.04;     // nor within 4 % of grey
constexpr double largestStep = 2.0;      // per frame, up or down

// Clamps a correcting ratio to 0.5..2. A frame four times too dark therefore only has its signal
// doubled on this frame.
double limitedStep(double ratio)
{
    return std::clamp(ratio, 1.0 / largestStep, largestStep);
}

} // namespace

ColorLevels measureColorFrame(const Exposure &exposure, const uint8_t *frame)
{
    ColorLevels levels;
    const int width = exposure.region.width();
    const int height = exposure.region.height();
    const double black = colorBlackLevel(exposure);
    double all[3] = {};
    double balanced[3] = {};
    long looked = 0;
    long unsaturated = 0;
    for (int y = sampleStep / 2; y < height; y += sampleStep) {
        // Rows are width × 3 bytes with no padding, so the frame must hold exactly region width ×
        // height pixels.
        const uint8_t *row = frame + size_t(y) * size_t(width) * 3;
        for (int x = sampleStep / 2; x < width; x += sampleStep) {
            const uint8_t *pixel = row + size_t(x) * 3;
            ++looked;
            for (int k = 0; k < 3; ++k)
                all[k] += pixel[k];
            // A pixel with any channel at 255 is clipped and its channel ratios mean little. It
            // still counts toward brightness but is left out of the balance sums.
            if (pixel[0] == 255 || pixel[1] == 255 || pixel[2] == 255)
                continue;
            ++unsaturated;
            for (int k = 0; k < 3; ++k)
                balanced[k] += pixel[k];
        }
    }
    // A region 3 pixels or fewer wide or high yields no samples, and all levels stay zero.
    if (looked == 0)
        return levels;
    levels.brightness = std::max(0.0, (all[0] + all[1] + all[2]) / (3.0 * looked) - black);
    // Example: if 60 of 100 samples are unsaturated, their means are used. If only 40 are, the
    // means over all samples are used, so a mostly clipped picture still gets a balance.
    const bool mostUnsaturated = 2 * unsaturated >= looked;
    for (int k = 0; k < 3; ++k) {
        const double mean = mostUnsaturated ? balanced[k] / unsaturated : all[k] / looked;
        levels.balance[k] = std::max(0.0, mean - black);
    }
    return levels;
}

Exposure nextAutomaticExposure(const Exposure &shot, const ColorLevels &levels, const AutomaticModes &modes)
{
    Exposure next = shot;

    // Exposure first, gain only where the longest exposure is not enough:
    // the picture stays as free of noise as the light allows.
    const double target = double(modes.targetBrightness);
    // The 0.5 floor keeps the ratio finite on a black frame. With target 100 the ratio is at most
    // 200, which limitedStep cuts to 2.
    const double ratio = target / std::max(levels.brightness, 0.5);
    // With target 100, any brightness from 92 to 108 leaves exposure and gain unchanged.
    if ((modes.exposure || modes.gain) && std::abs(levels.brightness / target - 1.0) > brightnessBand) {
        // wanted is the total signal factor, exposure × gain factor, after one limited step.
        // Example: 20000 µs at gain 0, brightness 50, target 100 gives ratio 2 and wanted 40000.
        const double wanted = double(shot.exposureUs) * gainFactor(shot.gain) * limitedStep(ratio);
        const double longest = double(modes.maxExposureMs) * 1000.0;
        if (modes.exposure) {
            // With automatic gain, exposure tries to carry the whole product and gain makes up
            // only what the clamp cuts off. With fixed gain, the current gain's factor is divided
            // out first.
            const double exposureOnly = modes.gain ? wanted : wanted / gainFactor(shot.gain);
            // The upper bound is never below the minimum, so the clamp stays valid when
            // maxExposureMs × 1000 is smaller than minExposureUs.
            next.exposureUs = std::lround(std::clamp(exposureOnly, double(modes.minExposureUs),
                                                     std::max(longest, double(modes.minExposureUs))));
        }
        if (modes.gain) {
            // Inverse of gainFactor, applied to what exposure could not supply. Example: wanted
            // 200000 with exposure clamped at 100000 leaves a factor of 2, giving gain
            // 200·log10(2) ≈ 60. Factors below 1 give gain 0, so gain drops to zero once exposure
            // alone is enough.
            const double gain = 200.0 * std::log10(std::max(wanted / double(next.exposureUs), 1.0));
            next.gain = std::lround(std::clamp(gain, 0.0, double(modes.maxGain)));
        }
    }

    // Grey on average: red and blue are brought to green.
    const double green = levels.balance[1];
    // If green is less than one level above black, the balance is left as it is, because ratios
    // between near-black channels are mostly noise.
    if (green >= 1.0) {
        const auto balanced = [&](long value, double level) {
            // A ratio above 1 means the channel is darker than green, so its control is raised.
            const double toGrey = green / std::max(level, 0.5);
            if (std::abs(toGrey - 1.0) <= balanceBand)
                return value;
            long moved = std::lround(double(value) * limitedStep(toGrey));
            // Example: value 10 with ratio 1.045 gives 10.45, which rounds back to 10. The forced
            // ±1 step moves it to 11.
            if (moved == value) // a step smaller than the control's
                moved += toGrey > 1.0 ? 1 : -1;
            return std::clamp(moved, modes.minWhiteBalance, modes.maxWhiteBalance);
        };
        if (modes.whiteBalanceRed)
            next.whiteBalanceRed = balanced(shot.whiteBalanceRed, levels.balance[2]);
        if (modes.whiteBalanceBlue)
            next.whiteBalanceBlue = balanced(shot.whiteBalanceBlue, levels.balance[0]);
    }
    return next;
}

} // namespace AsiSimulation
