#include "core/LevelMeter.h"

#include <cmath>
#include <limits>

namespace lumo::core {

float peakMagnitude(const float* samples, uint32_t sampleCount) {
    float peak = 0.0f;
    if (samples == nullptr) return peak;
    for (uint32_t i = 0; i < sampleCount; ++i) {
        const float x = samples[i];
        const float magnitude = x < 0.0f ? -x : x;
        if (magnitude > peak) peak = magnitude;
    }
    return peak;
}

int32_t levelNumber(float peak) {
    const double scaled = 65535.0 * static_cast<double>(peak);
    // Saturate before the logarithm so that the formula stays defined for any
    // peak; a negative or NaN peak (never produced by peakMagnitude) reads 0.
    int32_t n;
    if (!(scaled >= 1.0))
        return 0;
    else if (scaled >= 2147483647.0)
        n = std::numeric_limits<int32_t>::max();
    else
        n = static_cast<int32_t>(scaled);
    const double ratio = static_cast<double>(n) / 65535.0;
    const double logarithm = std::log10(ratio);
    const double decibels = 20.0 * logarithm;
    return static_cast<int32_t>(decibels + 96.0);
}

const char* levelLightImageName(LevelLight light) {
    switch (light) {
        case LevelLight::Green: return "green16x16";
        case LevelLight::Yellow: return "yellow16x16";
        case LevelLight::Red: return "red16x16";
        case LevelLight::Gray: break;
    }
    return "gray16x16";
}

namespace {

// Lights a bar of `level` reaches; for level >= 96 the result is 9 or more.
// 64-bit so that any int32 level stays defined.
int64_t barLength(int32_t level) {
    if (level < 73) return 0;
    return (9 * static_cast<int64_t>(level) - 648) / 24;
}

}  // namespace

LevelLights levelLights(int32_t peak, int32_t peakHold) {
    LevelLights lights;
    lights.fill(LevelLight::Gray);
    const int64_t bar = barLength(peak);
    for (int64_t i = 0; i < bar && i < 8; ++i) lights[static_cast<size_t>(i)] = LevelLight::Green;
    if (bar >= 9) lights[7] = LevelLight::Red;

    const int64_t hold = barLength(peakHold);
    if (hold >= 9)
        lights[7] = LevelLight::Red;
    else if (hold >= 1)
        lights[static_cast<size_t>(hold - 1)] = LevelLight::Yellow;
    return lights;
}

LevelLights LevelMeterState::show() {
    shownLevel = level;
    shownHoldLevel = holdLevel;
    return levelLights(level, holdLevel);
}

std::optional<LevelLights> LevelMeterState::step(double t) {
    if (level >= holdLevel) {
        holdLevel = level;
        holdReleaseTime = t + 1.0;
    }
    std::optional<LevelLights> redraw;
    if (shownHoldLevel != holdLevel || shownLevel != level) redraw = show();
    if (t > holdReleaseTime) {
        // No redraw: the next block raises the hold to its own level and
        // redraws then if that differs from what is shown.
        holdLevel = 0;
        holdReleaseTime = t + 1.0;
    }
    return redraw;
}

}  // namespace lumo::core
