// Analysis speed on one core, without pictures. The "x_realtime" counter is
// seconds of audio analysed per second of wall time; the goal is at least 200.
#include "Analysis.h"
#include "GuitarDemo.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace lumo::host;

namespace {

// Synthesizes its input before any timing starts, then runs the whole analysis over it once per
// iteration, reading from memory. Each benchmark builds one plane per channel and hands the planes
// to analyzeAll, which rewinds its one source before every pass.
std::vector<float> sine(double hz, double rate, double seconds) {
    std::vector<float> out(size_t(rate * seconds));
    for (size_t i = 0; i < out.size(); ++i) out[i] = float(0.5 * std::sin(2 * M_PI * hz * double(i) / rate));
    return out;
}

void analyzeAll(benchmark::State& state, std::vector<std::vector<float>> planes, double rate, uint32_t block) {
    MemorySource source(std::move(planes), rate);
    AnalysisOptions options;
    options.bundlePath = LUMO_COMPONENT_DIR;
    options.blockFrames = block;
    // Measured on the source, since planes was moved from above.
    const double seconds = double(source.format().frames) / rate;
    int64_t blocks = 0;
    for (auto _ : state) {
        source.rewind();
        AnalysisSummary summary = analyze(source, options, {});
        blocks = summary.blocks;
        benchmark::DoNotOptimize(blocks);
    }
    // The library multiplies this by the iterations and divides by the elapsed time: 10 s of audio
    // analysed 40 times in 2 s reads 200.
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["blocks"] = double(blocks);
}

void BM_AnalyzeGuitarDemo(benchmark::State& state) {
    const double rate = 44100;
    analyzeAll(state, {synthesizeStrings(guitarTuningSequence(), rate)}, rate, uint32_t(state.range(0)));
}
// The argument becomes blockFrames; the audio is the same for both sizes.
BENCHMARK(BM_AnalyzeGuitarDemo)->Arg(512)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_AnalyzeSineStereo(benchmark::State& state) {
    const double rate = double(state.range(0));
    std::vector<float> tone = sine(445.0, rate, 10.0);
    analyzeAll(state, {tone, tone}, rate, 512);
}
BENCHMARK(BM_AnalyzeSineStereo)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
