// Pitch of one capture block: the peak scan that gathers peak-to-peak
// distances, and the reduction of those distances to one mean period.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <array>
#include <cstdint>

namespace lumo::core {

inline constexpr uint32_t kIntervalListCapacity = 128;
// A block whose amplitude A is not above this has no pitch.
inline constexpr double kDetectorAmplitudeGate = 0.01;

// What the scan of one block found. intervals[0] is the position of the first
// recorded peak; intervals[i] (i >= 1) the distance from the previous one.
struct PeakScan {
    std::array<uint32_t, kIntervalListCapacity> intervals{};
    uint32_t count = 0;       // k, 0 to 128
    float amplitude = 0.0f;   // A: largest non-positive magnitude or recorded peak
};

// [pure] No allocation. NaN samples end a run and never count.
PeakScan scanPeaks(const float* samples, uint32_t sampleCount);

// [pure] The mean period in samples of a scan's distances, or 0.0 when they
// show no consistent period. Sorts the first `count` entries of `intervals` in
// place (the caller's own array). Scans never give more than 128 entries; a
// larger count is taken as 128. No allocation.
float meanPeriodSamples(uint32_t* intervals, uint32_t count, uint32_t sampleCount);

// [pure] The fundamental frequency of a block in Hz, or 0.0 for no pitch (as
// for an amplitude not above the gate). No allocation.
float detectPitch(const float* samples, uint32_t sampleCount, float sampleRateHz,
                  double amplitudeGate = kDetectorAmplitudeGate);

}  // namespace lumo::core
