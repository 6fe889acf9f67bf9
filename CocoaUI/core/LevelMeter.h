// Input level of a capture block: peak, level number, the eight lights with
// their hold marker, and the one-second hold step of the update cycle.
#pragma once

// Called on the panel's main thread (displays: in their draw); pure, no shared state.

#include <array>
#include <cstdint>
#include <optional>

namespace lumo::core {

// peakWithData: — largest magnitude; NaN and -0.0 never replace the peak.
// main thread (panel); no allocation.
float peakWithData(const float* samples, uint32_t sampleCount);

// Level number: about one step per dB, 96 at a peak of 1.0. Peaks whose
// 65535-fold exceeds the int32 range (32768 and up, infinity) saturate there and
// read 186. main thread (panel).
int32_t levelNumber(float peak);

enum class LevelLight : uint8_t { Gray, Green, Yellow, Red };

// Image resource of a light: "gray16x16", "green16x16", "yellow16x16", "red16x16".
const char* levelLightImageName(LevelLight light);

// Index 0 is the bottom light (mLevel0), 7 the top one (mLevel7).
using LevelLights = std::array<LevelLight, 8>;

// setLevelMeter's rule: the bar for `peak`, then the hold marker for `peakHold`.
LevelLights levelLights(int32_t peak, int32_t peakHold);

// The panel's level fields, with the hold step of the update cycle.
struct LevelMeterState {
    int32_t mPeak = 0;
    int32_t mDisplayPeak = 0;
    int32_t mPeakHold = 0;
    int32_t mDisplayPeakHold = 0;
    double mNextPeakHoldTime = 0.0;  // seconds on the cycle's clock

    // setLevelMeter: records the values as shown and returns the lights.
    // main thread (panel).
    LevelLights show();

    // The hold step at time stamp t (seconds), after mPeak was set. Returns the
    // lights when setLevelMeter must run, nothing when the lights stay as they
    // are. Those lights show the hold from before a release in the same step,
    // as the panel's sequence (raise, redraw, release) shows it.
    // main thread (panel).
    std::optional<LevelLights> step(double t);
};

}  // namespace lumo::core
