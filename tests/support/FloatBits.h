// Bit-for-bit float comparison for the worked figures and the capture path.
#pragma once

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace lumo::test {

inline uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline ::testing::AssertionResult sameBits(float actual, float expected) {
    if (bitsOf(actual) == bitsOf(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual) << " (0x" << std::hex
                                         << bitsOf(actual) << "), want " << ::testing::PrintToString(expected)
                                         << " (0x" << bitsOf(expected) << ")";
}

// Same bits, or both NaN (a NaN's payload is the hardware's business).
inline ::testing::AssertionResult sameSample(float actual, float expected) {
    if (actual != actual && expected != expected) return ::testing::AssertionSuccess();
    return sameBits(actual, expected);
}

}  // namespace lumo::test
