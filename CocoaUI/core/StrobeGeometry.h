// The strobe pattern's geometry: the phase advance per draw, the window of two
// ideal periods, the column offsets, and the lit runs drawn as bar slices.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace lumo::core {

// Where a bar slice lands relative to its source column, in points.
inline constexpr double kStrobeSliceOffsetX = 2.0;
inline constexpr double kStrobeSliceOffsetY = 4.0;

struct StrobePhase {
    // False when the sample rate or the frequency is zero, negative or not
    // finite, the block has no samples, or the period is unusable: the draw
    // shows the background alone and the phase index stays as it was.
    bool valid = false;
    int32_t start = 0;            // where this draw reads: the old index, rounded
    double periodSamples = 0.0;   // P = rate / frequency, divided in float
    int32_t wholePeriods = 0;     // q = trunc(L / P)
    double remainderSamples = 0;  // L - q P
    double frameIndex = 0.0;      // the phase index for the next draw
    int32_t window = 0;           // samples shown: two periods, at most L
};

// [pure] The phase step of one draw of a block of sampleCount samples. With a
// valid result, the caller keeps frameIndex for the next draw. No allocation.
StrobePhase advanceStrobePhase(double frameIndex, float sampleRateHz, float frequencyHz, uint32_t sampleCount);

// [pure] A width truncated to whole columns.
int32_t strobeColumns(double boundsWidth);

// [pure] The block offset that column W - n reads (n from W down to 1).
int32_t strobeColumnOffset(int32_t n, int32_t columns, int32_t window);

// [pure] (start + offset) remainder L, always inside the block.
uint32_t strobeSampleIndex(int32_t start, int32_t offset, uint32_t sampleCount);

struct StrobeSlice {
    double runStart = 0.0;  // first lit column; also the source x in the bar image
    double run = 0.0;       // width in columns
    bool operator==(const StrobeSlice&) const = default;
};

// Calls draw(StrobeSlice) for every run of columns whose sample is >= 0, in
// column order, one bar slice each. Nothing for an invalid phase, fewer than
// one column, or no samples. A NaN sample is unlit. [pure] No allocation
// (beyond what draw does).
template <class Draw>
void forEachStrobeSlice(const float* samples, uint32_t sampleCount, const StrobePhase& phase, int32_t columns,
                        Draw&& draw) {
    if (!phase.valid || columns < 1 || samples == nullptr || sampleCount == 0) return;
    float prev = -1.0f;
    double run = 0.0;
    double runStart = 0.0;
    double x = 0.0;
    for (int32_t n = columns; n >= 1; --n) {
        const int32_t off = strobeColumnOffset(n, columns, phase.window);
        const float v = samples[strobeSampleIndex(phase.start, off, sampleCount)];
        if (v >= 0.0f) {
            if (prev >= 0.0f) {
                run += 1.0;
            } else {
                runStart = x;
                run = 1.0;
            }
        } else if (prev >= 0.0f) {
            draw(StrobeSlice{runStart, run});
            run = 0.0;
        }
        x += 1.0;
        prev = v;
    }
    if (run != 0.0) draw(StrobeSlice{runStart, run});
}

// [pure] The same slices in a vector, for inspection and tests.
std::vector<StrobeSlice> strobeSlices(const float* samples, uint32_t sampleCount, const StrobePhase& phase,
                                      int32_t columns);

// [pure] Calls mark(start, width) for each maximal run of columns lit in one
// of two patterns and not in the other (each pattern's slices in column order,
// not overlapping), in column order: what a redraw from `was` to `now` must
// cover. No allocation.
template <class Mark>
void forEachChangedRun(const std::vector<StrobeSlice>& was, const std::vector<StrobeSlice>& now, Mark&& mark) {
    static constexpr double kNone = std::numeric_limits<double>::infinity();
    size_t i = 0, j = 0;
    bool inWas = false, inNow = false, changing = false;
    double changedFrom = 0.0;
    // The next edge of a pattern: the start of its next slice, or the end of
    // the one it is inside.
    auto edge = [](const std::vector<StrobeSlice>& s, size_t k, bool inside) {
        if (k >= s.size()) return kNone;
        return inside ? s[k].runStart + s[k].run : s[k].runStart;
    };
    for (;;) {
        const double a = edge(was, i, inWas), b = edge(now, j, inNow);
        const double x = a < b ? a : b;
        if (x == kNone) break;
        if (a == x) {
            if (inWas) ++i;
            inWas = !inWas;
        }
        if (b == x) {
            if (inNow) ++j;
            inNow = !inNow;
        }
        const bool differs = inWas != inNow;
        if (differs && !changing) changedFrom = x;
        if (!differs && changing && x > changedFrom) mark(changedFrom, x - changedFrom);
        changing = differs;
    }
}

}  // namespace lumo::core
