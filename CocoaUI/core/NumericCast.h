// Narrowing conversions that stay defined for every input: double to float and
// floating point to int32 (toward zero), saturating instead of overflowing.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <cmath>
#include <cstdint>
#include <limits>

namespace lumo::core {

// The figures rely on IEEE arithmetic: division by zero gives infinities,
// invalid operations NaN, never a trap.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

// Same result as a plain conversion for every value a float can hold (IEEE
// round to nearest); finite values beyond the float range become infinities
// instead of undefined behaviour.
inline float toFloat(double value) {
    // FLT_MAX plus half an ulp: from here on round-to-nearest gives infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (value >= kOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Truncation toward zero; NaN gives 0, out-of-range values the nearest limit.
inline int32_t truncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace lumo::core
