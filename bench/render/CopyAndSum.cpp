#include "CopyAndSum.h"

#include <algorithm>
#include <cstring>

namespace lumo::bench {

void copyAndSum(const float* const* input, float* const* output, uint32_t channels, uint32_t frames,
                CopyAndSumState& state) {
    float* mix = state.mix;
    // The first channel starts the sum, and the mean is one multiplication: a
    // floor does no pass that the result does not need.
    for (uint32_t c = 0; c < channels; ++c) {
        std::memcpy(output[c], input[c], frames * sizeof(float));
        const float* in = input[c];
        if (c == 0) std::memcpy(mix, in, frames * sizeof(float));
        else
            for (uint32_t i = 0; i < frames; ++i) mix[i] = in[i] + mix[i];
    }
    const float scale = 1.0f / static_cast<float>(channels);
    uint32_t index = state.blockIndex;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t run = std::min(frames - done, state.blockFrames - index);
        float* block = state.block + index;
        const float* mono = mix + done;
        for (uint32_t i = 0; i < run; ++i) block[i] = mono[i] * scale;
        done += run;
        index += run;
        if (index == state.blockFrames) {
            state.sink(state.context, state.block, state.blockFrames);
            index = 0;
        }
    }
    state.blockIndex = index;
}

}  // namespace lumo::bench
