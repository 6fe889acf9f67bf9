// Input level of a capture block: peak, level number, the eight lights with
// their hold marker, and the one-second hold step of the update cycle.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <array>
#include <cstdint>
#include <optional>

namespace lumo::core {

// [pure] The largest magnitude of the samples; NaN and -0.0 never replace
// the peak. No allocation.
float peakMagnitude(const float* samples, uint32_t sampleCount);

// Level number: about one step per dB, 96 at a peak of 1.0. Peaks whose
// 65535-fold exceeds the int32 range (32768 and up, infinity) saturate there and
// read kLevelNumberHighest. [pure]
int32_t levelNumber(float peak);
inline constexpr int32_t kLevelNumberHighest = 186;

enum class LevelLight : uint8_t { Gray, Green, Yellow, Red };

// Image resource of a light: "gray16x16", "green16x16", "yellow16x16", "red16x16".
const char* levelLightImageName(LevelLight light);

// Index 0 is the bottom light, 7 the top one.
using LevelLights = std::array<LevelLight, 8>;

// [pure] The eight lights: the bar for `peak`, then the hold marker for `peakHold`.
LevelLights levelLights(int32_t peak, int32_t peakHold);

// The meter's levels as last measured and as last shown, with the hold step
// of the update cycle. [any thread], one caller per instance: the methods
// step this instance's fields and nothing else.
struct LevelMeterState {
    int32_t level = 0;             // of the last block
    int32_t shownLevel = 0;        // what the lights show
    int32_t holdLevel = 0;         // the hold marker's level
    int32_t shownHoldLevel = 0;    // where the lights show the marker
    double holdReleaseTime = 0.0;  // when the hold drops, seconds on the cycle's clock

    // Records the measured values as shown and returns their lights.
    LevelLights show();

    // The hold step at time stamp t (seconds), after level was set. Returns the
    // lights when they change, nothing when they stay as they are. Those lights
    // show the hold from before a release in the same step (raise, redraw,
    // release).
    std::optional<LevelLights> step(double t);
};

}  // namespace lumo::core
