// Bit-for-bit float comparison for the worked figures.
#pragma once

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace lumo::core::test {

// Copying the bytes reads the representation without breaking the aliasing rules, as a pointer
// cast would.
inline uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Stricter than == for zeros, since 0.0f and -0.0f differ, but a NaN matches a NaN with the same
// bits. A failure prints value and bits.
inline ::testing::AssertionResult sameBits(float actual, float expected) {
    if (bitsOf(actual) == bitsOf(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(actual) << " (0x" << std::hex
                                         << bitsOf(actual) << "), want " << ::testing::PrintToString(expected)
                                         << " (0x" << bitsOf(expected) << ")";
}

}  // namespace lumo::core::test
