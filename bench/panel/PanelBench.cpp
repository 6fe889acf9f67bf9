// What one capture block costs the main thread: the run-loop pass that takes
// it from the hand-off (level, detection, the update cycle) and the display
// cycle that draws what changed, the strobe's new frame included, into the
// panel's offscreen window. The block is handed over through the capture link
// the panel installed in the unit, as the render thread would hand it.
#include "TunerSession.h"
#include "TunerUnitProperties.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace lumo::host;

namespace {

constexpr double kRate = 44100.0;

std::vector<float> tone(double hz, uint32_t frames, double amplitude) {
    std::vector<float> out(frames);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / kRate));
    return out;
}

template <class T>
T linkField(AudioUnit unit, AudioUnitPropertyID id) {
    T value{};
    UInt32 size = sizeof value;
    AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, &value, &size);
    return value;
}

// Two blocks a little apart in pitch, so that every block changes the display.
void panelBlocks(benchmark::State& state, double amplitude) {
    SessionConfig config;
    config.bundlePath = LUMO_COMPONENT_DIR;
    config.sampleRate = kRate;
    config.maximumFrames = 4096;
    TunerSession session(config);
    session.settle();
    const uint32_t frames = TunerCaptureBlockLength(kRate);
    const std::vector<float> blocks[2] = {tone(440.0, frames, amplitude), tone(445.0, frames, amplitude)};
    AudioUnit unit = session.unit().unit();
    const auto callback = linkField<CaptureCallback>(unit, kTunerUnitProperty_CaptureCallback);
    void* const context = linkField<void*>(unit, kTunerUnitProperty_CaptureContext);
    if (!callback || !context) {
        state.SkipWithError("the panel installed no capture link");
        return;
    }
    const double seconds = double(frames) / kRate;
    size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        callback(context, blocks[n++ & 1].data(), frames);  // the render thread's part
        state.ResumeTiming();
        session.pass(seconds);
    }
    state.counters["blocks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PanelBlock_tone(benchmark::State& state) { panelBlocks(state, 0.5); }
void BM_PanelBlock_silence(benchmark::State& state) { panelBlocks(state, 0.0); }

BENCHMARK(BM_PanelBlock_tone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelBlock_silence)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
