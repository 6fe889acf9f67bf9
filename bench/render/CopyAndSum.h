// The floor the render path is measured against: what any pass-through with a
// mono capture must do per slice, written as plainly as possible.
#pragma once

#include <cstdint>

namespace lumo::bench {

using BlockSink = void (*)(void* context, const float* samples, uint32_t frames);

struct CopyAndSumState {
    float* mix;          // slice frames
    float* block;        // blockFrames
    uint32_t blockFrames;
    uint32_t blockIndex;
    BlockSink sink;
    void* context;
};

// Copies every channel to its output, averages the channels into the mix and
// appends it to the block, handing each full block to the sink.
// [render thread]; no locks, no allocation
void copyAndSum(const float* const* input, float* const* output, uint32_t channels, uint32_t frames,
                CopyAndSumState& state);

}  // namespace lumo::bench
