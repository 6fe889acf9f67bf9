// The length of a capture block, for the unit that cuts the blocks and for
// every other surface that cuts them the same way (the web page's worklet).
#pragma once

#include <cstdint>

namespace lumo::core {

// [pure] The sample rate times the double nearest 4/55 (0x3FB29E4129E4129E),
// one double product, truncated. 3207 at 44100 Hz. A rate that is not a number
// or not positive gives 0; one past the 32-bit range, the most.
inline constexpr double kCaptureBlockFactor = 0.07272727272727272;
constexpr uint32_t captureBlockLength(double sampleRateHz) {
    const double frames = sampleRateHz * kCaptureBlockFactor;
    if (!(frames >= 1.0)) return 0;
    if (frames >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(frames);
}

}  // namespace lumo::core
