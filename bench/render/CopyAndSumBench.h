#pragma once
// The copy-and-sum floor as a benchmark body, for every bench that sets a
// render path against it: noise in, copied out and mixed into capture blocks.
#include "CopyAndSum.h"
#include "TunerUnitProperties.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace lumo::bench {

inline std::vector<std::vector<float>> noisePlanes(uint32_t channels, uint32_t frames) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
    for (auto& plane : planes)
        for (float& s : plane) s = uniform(random);
    return planes;
}

// Keeps the optimiser from dropping a delivered block. [render thread]
inline void sinkBlock(void* context, const float* samples, uint32_t frames) {
    *static_cast<float*>(context) += samples[frames - 1];
}

inline void measureCopyAndSum(benchmark::State& state, uint32_t channels, uint32_t frames, double sampleRate) {
    const auto planes = noisePlanes(channels, frames);
    std::vector<std::vector<float>> outputs(channels, std::vector<float>(frames));
    std::vector<const float*> in;
    std::vector<float*> out;
    for (uint32_t c = 0; c < channels; ++c) {
        in.push_back(planes[c].data());
        out.push_back(outputs[c].data());
    }
    std::vector<float> mix(frames);
    std::vector<float> block(TunerCaptureBlockLength(sampleRate));
    float delivered = 0;
    CopyAndSumState capture{mix.data(), block.data(), static_cast<uint32_t>(block.size()), 0, &sinkBlock, &delivered};
    for (auto _ : state) {
        copyAndSum(in.data(), out.data(), channels, frames, capture);
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
    benchmark::DoNotOptimize(delivered);
}

}  // namespace lumo::bench
