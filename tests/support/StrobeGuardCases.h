#pragma once
// Inputs the strobe cannot show: it draws nothing and keeps its phase. One
// table for the core's phase step and for the view that draws with it.
#include <cstdint>
#include <limits>

#include "NamedCase.h"

namespace lumo::test {

struct StrobeGuardCase : NamedCase {
    float sampleRateHz;
    float frequencyHz;
    uint32_t samples;  // of the block
};

// 3207 samples: a block at 44100 Hz.
inline constexpr StrobeGuardCase kStrobeGuardCases[] = {
    {"zeroRate", 0.0f, 440.0f, 3207},
    {"negativeRate", -44100.0f, 440.0f, 3207},
    {"nanRate", std::numeric_limits<float>::quiet_NaN(), 440.0f, 3207},
    {"infiniteRate", std::numeric_limits<float>::infinity(), 440.0f, 3207},
    {"zeroFrequency", 44100.0f, 0.0f, 3207},
    {"negativeFrequency", 44100.0f, -440.0f, 3207},
    {"nanFrequency", 44100.0f, std::numeric_limits<float>::quiet_NaN(), 3207},
    {"infiniteFrequency", 44100.0f, std::numeric_limits<float>::infinity(), 3207},
    {"emptyBlock", 44100.0f, 440.0f, 0},
    {"periodOverflowsToInfinity", 44100.0f, 1.0e-40f, 3207},
    {"periodUnderflowsToZero", 1.0e-40f, 1.0e30f, 3207},
};

}  // namespace lumo::test
