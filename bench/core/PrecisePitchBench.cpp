// What the precise detector costs per capture block: a held note (the whole
// search and refinement every block) and silence (the gate alone).
#include "core/PrecisePitch.h"

#include "TunerUnitProperties.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Eight blocks of a note with six partials, so that the history is a real one.
std::vector<float> note(double hz, double rate, uint32_t frames, double amplitude) {
    std::vector<float> out(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        double v = 0;
        for (int k = 1; k <= 6 && k * hz < 0.4 * rate; ++k)
            v += std::sin(2.0 * std::numbers::pi * k * hz * i / rate) / k;
        out[i] = float(amplitude * v);
    }
    return out;
}

// Arguments: rate in Hz, note in Hz (0 for silence).
void BM_PrecisePitchBlock(benchmark::State& state) {
    const double rate = double(state.range(0));
    const uint32_t block = TunerCaptureBlockLength(rate);
    constexpr uint32_t kBlocks = 8;
    const std::vector<float> audio = note(double(state.range(1)), rate, block * kBlocks, state.range(1) ? 0.3 : 0.0);
    lumo::core::PrecisePitchDetector detector(rate);
    uint32_t n = 0;
    float hz = 0;
    for (auto _ : state) {
        hz = detector.process(audio.data() + (n++ % kBlocks) * block, block);
        benchmark::DoNotOptimize(hz);
    }
    state.counters["hz"] = hz;
}

BENCHMARK(BM_PrecisePitchBlock)
    ->ArgNames({"rate", "note"})
    ->Args({44100, 55})
    ->Args({44100, 220})
    ->Args({44100, 1760})
    ->Args({44100, 0})
    ->Args({48000, 220})
    ->Args({192000, 220})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
