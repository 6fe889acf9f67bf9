#include "core/PitchDetector.h"

#include <algorithm>

namespace lumo::core {

PeakScan scanPeaks(const float* samples, uint32_t sampleCount) {
    PeakScan scan;
    if (samples == nullptr) return scan;
    float threshold = 0.0f;
    uint32_t peakIndex = 0;      // 0: this run has no peak yet
    uint32_t previousPeak = 0;
    bool inRun = false;
    for (uint32_t j = 0; j < sampleCount; ++j) {
        const float x = samples[j];
        if (x > 0.0f) {
            if (x >= threshold) {
                peakIndex = j;
                threshold = x;
            }
            inRun = true;
            continue;
        }
        // Non-positive or NaN.
        if (inRun && peakIndex != 0) {
            if (threshold > scan.amplitude) scan.amplitude = threshold;
            scan.intervals[scan.count++] = peakIndex - previousPeak;
            // A full list ends the scan before this sample's magnitude counts.
            if (scan.count == kIntervalListCapacity) return scan;
            threshold = static_cast<float>(static_cast<double>(threshold) * 0.9);
            previousPeak = peakIndex;
            peakIndex = 0;
        }
        inRun = false;
        if (-x > scan.amplitude) scan.amplitude = -x;  // false for NaN
    }
    return scan;
}

float meanPeriodSamples(uint32_t* intervals, uint32_t count, uint32_t sampleCount) {
    if (intervals == nullptr || count < 2) return 0.0f;
    if (count > kIntervalListCapacity) count = kIntervalListCapacity;
    if (count <= 3) {
        // Too few runs for a majority: trust the first true distance only when
        // it is long, that is, for the lowest notes.
        const uint32_t v = intervals[1];
        return v > sampleCount / 3 ? static_cast<float>(v) : 0.0f;
    }
    // Plain ascending order; for entries below 2^31 it equals the order by
    // signed difference, and unlike that it is a strict weak order for any input.
    std::sort(intervals, intervals + count);

    std::array<uint32_t, kIntervalListCapacity> values;
    std::array<uint32_t, kIntervalListCapacity> counts;
    uint32_t distinct = 1;
    values[0] = intervals[0];
    counts[0] = 1;
    uint32_t bestCount = 1;
    uint32_t best = 0;
    for (uint32_t i = 1; i < count; ++i) {
        if (intervals[i] == values[distinct - 1]) {
            const uint32_t c = ++counts[distinct - 1];
            // Strictly greater: of equal counts the smaller value keeps it.
            if (c > bestCount) {
                bestCount = c;
                best = distinct - 1;
            }
        } else {
            values[distinct] = intervals[i];
            counts[distinct] = 1;
            ++distinct;
        }
    }
    const uint32_t reference = bestCount == 1 ? values[distinct - 1] : values[best];

    const uint32_t lo = 95u * reference / 100u;
    const uint32_t hi = (105u * reference + 50u) / 100u;
    uint32_t sum = 0;
    uint32_t inBand = 0;
    for (uint32_t i = 0; i < distinct; ++i) {
        if (values[i] >= lo && values[i] <= hi) {
            sum += values[i] * counts[i];
            inBand += counts[i];
        }
    }
    if (inBand > count / 2) return static_cast<float>(sum) / static_cast<float>(inBand);
    return 0.0f;
}

float detectPitch(const float* samples, uint32_t sampleCount, float sampleRateHz, double amplitudeGate) {
    PeakScan scan = scanPeaks(samples, sampleCount);
    if (!(static_cast<double>(scan.amplitude) > amplitudeGate)) return 0.0f;
    const float mean = meanPeriodSamples(scan.intervals.data(), scan.count, sampleCount);
    if (mean == 0.0f) return 0.0f;
    return sampleRateHz / mean;
}

}  // namespace lumo::core
