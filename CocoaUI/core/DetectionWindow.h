#pragma once
// The frequencies the panel accepts from the detector: A0 lowered by 50 cents
// to C8 raised by 50 cents at A4 = 440 Hz. The window does not follow the
// reference pitch. The edges are doubles; a float result is widened first, so
// the float nearest to 26.716 (just below it) is outside.

namespace lumo::core {

inline constexpr double kDetectionWindowLowHz = 26.716;
inline constexpr double kDetectionWindowHighHz = 4308.669;

// [pure] 0.0 (no pitch) and NaN are outside.
inline bool isInDetectionWindow(float frequencyHz) {
    const double f = frequencyHz;
    return f >= kDetectionWindowLowHz && f <= kDetectionWindowHighHz;
}

}  // namespace lumo::core
