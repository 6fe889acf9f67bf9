// The tuning meter's arithmetic: whole cents from a deviation, the flat,
// in-tune and sharp lights, and which needle stands where on the scale.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <cstdint>

namespace lumo::core {

inline constexpr int32_t kInTuneBandCents = 3;         // the in-tune light: |cents| <= 3
inline constexpr int32_t kDefaultNeedleThreshold = 3;  // in-tune needle: |cents| < threshold
inline constexpr int32_t kNeedleScaleEndCents = 48;    // beyond: the pinned needle
inline constexpr float kNeedlePinnedCents = 49.0f;     // where the pinned needle stands
inline constexpr float kNeedleZeroX = 202.0f;          // the scale's 0 cents, in the meter view
inline constexpr float kNeedlePointsPerCent = 4.0f;
inline constexpr float kNeedleBaselineY = 3.0f;

// [pure] Whole cents of a deviation: semitones widened to double, times 100,
// truncated toward zero (0.29 gives 28). Saturates beyond the int32 range;
// NaN gives 0.
int32_t centsFromDeviation(float deviationSemitones);
// [pure] Tenths of a cent, rounded half away from zero (0.196 semitones gives
// 196); the same saturation, NaN gives 0.
int32_t tenthsFromDeviation(float deviationSemitones);

enum class DotImage : uint8_t { Gray24, Red24, Green28, Blue28, Gray28 };

// "gray24x24", "red24x24", "green28x28", "blue28x28", "gray28x28".
const char* dotImageName(DotImage image);

struct MeterLights {
    DotImage flat = DotImage::Gray24;
    DotImage inTune = DotImage::Green28;
    DotImage sharp = DotImage::Gray24;
    bool operator==(const MeterLights&) const = default;
};

// The three lights for whole cents; a side light stays lit inside the in-tune
// band, only 0 cents leaves both dark. [pure]
// `inTuneBandCents` widens or narrows the in-tune light's band.
MeterLights meterLights(int32_t cents, float inTuneBandCents = kInTuneBandCents);
// [pure] The same rule on tenths of a cent: the band is +-3.0 cents unless given.
MeterLights meterLightsOfTenths(int32_t tenths, float inTuneBandCents = kInTuneBandCents);

enum class NeedleImage : uint8_t { InTune, Tuning, OutOfTune };

// "intuneneedle", "tuningneedle", "outtuneneedle".
const char* needleImageName(NeedleImage image);

struct NeedlePlacement {
    NeedleImage image = NeedleImage::InTune;
    float cents = 0.0f;  // where the needle stands: the cents, or +-49 when pinned
    float x = 0.0f;      // left edge of the needle image
    float y = kNeedleBaselineY;
};

// [pure] Which needle stands where for `cent` cents and the in-tune
// threshold; needleWidth is the width of "tuningneedle", which centres every
// needle (0 when missing). NaN cents stand as 0.
NeedlePlacement placeNeedle(float cent, int32_t threshold, double needleWidth);

}  // namespace lumo::core
