#include "core/StrobeGeometry.h"

#include <cmath>

#include "core/NumericCast.h"

namespace lumo::core {

StrobePhase advanceStrobePhase(double frameIndex, float sampleRateHz, float frequencyHz, uint32_t sampleCount) {
    StrobePhase phase;
    phase.frameIndex = frameIndex;
    const bool usable = std::isfinite(sampleRateHz) && sampleRateHz > 0.0f && std::isfinite(frequencyHz) &&
                        frequencyHz > 0.0f && sampleCount > 0;
    if (!usable) return phase;
    const double period = static_cast<double>(sampleRateHz / frequencyHz);
    const double length = static_cast<double>(sampleCount);
    // A period that overflowed, underflowed, or makes q leave the int range
    // means nothing to draw either.
    if (!std::isfinite(period) || !(period > 0.0) || length / period >= 2147483648.0) return phase;

    // An index that is not finite (never produced here) starts over.
    const double old = std::isfinite(frameIndex) ? frameIndex : 0.0;
    phase.valid = true;
    phase.start = truncToInt32(std::round(old));
    phase.periodSamples = period;
    phase.wholePeriods = truncToInt32(length / period);
    const double whole = static_cast<double>(phase.wholePeriods) * period;
    phase.remainderSamples = length - whole;
    double next = period - phase.remainderSamples;
    next = next + old;
    if (next > length) {
        next -= length;
        // Only a period longer than the block gets here; keep the index
        // within the block so it cannot grow without bound.
        if (next > length) next = std::fmod(next, length);
    }
    phase.frameIndex = next;
    const int32_t twoPeriods = truncToInt32(period + period);
    phase.window = twoPeriods > static_cast<int64_t>(sampleCount) ? static_cast<int32_t>(sampleCount) : twoPeriods;
    return phase;
}

int32_t strobeColumns(double boundsWidth) { return truncToInt32(boundsWidth); }

int32_t strobeColumnOffset(int32_t n, int32_t columns, int32_t window) {
    if (columns < 1) return 0;
    const float share = static_cast<float>(n) / static_cast<float>(columns);
    return truncToInt32(share * static_cast<float>(window));
}

uint32_t strobeSampleIndex(int32_t start, int32_t offset, uint32_t sampleCount) {
    if (sampleCount == 0) return 0;
    // The truncating remainder; for the negative sums that
    // a valid phase never gives, moved into the block.
    int64_t index = (static_cast<int64_t>(start) + offset) % static_cast<int64_t>(sampleCount);
    if (index < 0) index += sampleCount;
    return static_cast<uint32_t>(index);
}

std::vector<StrobeSlice> strobeSlices(const float* samples, uint32_t sampleCount, const StrobePhase& phase,
                                      int32_t columns) {
    std::vector<StrobeSlice> slices;
    forEachStrobeSlice(samples, sampleCount, phase, columns, [&](const StrobeSlice& s) { slices.push_back(s); });
    return slices;
}

}  // namespace lumo::core
