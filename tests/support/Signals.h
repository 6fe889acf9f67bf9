#pragma once
// Test signals, written as functions of the frame number.
#include <cmath>
#include <cstdint>
#include <functional>

namespace lumo::test {

inline std::function<float(uint64_t)> sine(double frequencyHz, double sampleRate, double amplitude = 0.5) {
    return [=](uint64_t frame) {
        return static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequencyHz * static_cast<double>(frame) / sampleRate));
    };
}

// A sine whose phase restarts at every block boundary, so that every block
// holds the same samples and is detected at exactly the same frequency.
inline std::function<float(uint64_t)> blockPeriodicSine(double periodSamples, uint32_t blockLength,
                                                        double amplitude = 0.5) {
    return [=](uint64_t frame) {
        const double inBlock = static_cast<double>(frame % blockLength);
        return static_cast<float>(amplitude * std::sin(2.0 * M_PI * inBlock / periodSamples));
    };
}

inline std::function<float(uint64_t)> silence() {
    return [](uint64_t) { return 0.0f; };
}

}  // namespace lumo::test
