// run() cost of LV2 tuners, all in the same lilv host on the same tone: our
// mono plug-in, x42 Tuna and guitarix GxTuner, beside the copy-and-sum floor
// over the same buffers. The host offers a worker thread (ours reads each
// block there); a plug-in that is not installed is reported, not measured.
// "lumo+ui" is ours with a UI taking the capture blocks on the notify port.
// The "lumo+lock" rows lock A4, which measures the string's partials: on a
// worker the host runs inside run() (the measurement's own cost, with every
// block), and with no worker (inline, every half second). With a worker thread
// the render side's cost is the unlocked row's; the thread's would be awaited
// outside the time for every iteration, far longer than the time it measures.
#include "CaptureChunks.h"
#include "CopyAndSum.h"
#include "LilvRunner.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kSampleRate = 44100.0;
constexpr uint32_t kMaxFrames = 4096;

struct Peer {
    const char* name;
    const char* uri;
    const char* bundle;  // "" for LV2_PATH
    bool uiListening = false;
    float lock = 0.0f;  // the lock port, MIDI; 0 unlocked
    lumo::lv2::Worker worker = lumo::lv2::Worker::Thread;
};

// In the order the bench table names them (bench/table/BenchTable.cpp, lv2Rows).
const Peer kPeers[] = {
    {"lumo", lumo::lv2::kMonoUri, LUMO_LV2_BUNDLE},
    {"lumo+ui", lumo::lv2::kMonoUri, LUMO_LV2_BUNDLE, true},
    {"tuna", "http://gareus.org/oss/lv2/tuna#one", ""},
    {"gxtuner", "http://guitarix.sourceforge.net/plugins/gxtuner#tuner", ""},
    {"lumo+lock worker in run", lumo::lv2::kMonoUri, LUMO_LV2_BUNDLE, false, 69.0f, lumo::lv2::Worker::Inline},
    {"lumo+lock no worker", lumo::lv2::kMonoUri, LUMO_LV2_BUNDLE, false, 69.0f, lumo::lv2::Worker::None},
};

// A second of a played A (445 Hz with two overtones) in light noise, looped.
const std::vector<float>& tone() {
    static const std::vector<float> samples = [] {
        std::mt19937 random(5);
        std::normal_distribution<double> noise(0.0, 0.003);
        std::vector<float> s(size_t(kSampleRate) + kMaxFrames);
        for (size_t i = 0; i < s.size(); ++i) {
            const double t = double(i) / kSampleRate;
            s[i] = float(0.4 * std::sin(2 * M_PI * 445 * t) + 0.15 * std::sin(2 * M_PI * 890 * t) +
                         0.05 * std::sin(2 * M_PI * 1335 * t) + noise(random));
        }
        return s;
    }();
    return samples;
}

// One iteration is the calls that span a capture block, timed by hand: the
// worker thread's answer is awaited between iterations, outside the time, as a
// real-time host's worker answers long before the next block.
uint32_t callsPerIteration(uint32_t frames) {
    const uint32_t block = TunerCaptureBlockLength(kSampleRate);
    return (block + frames - 1) / frames;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void reportPerAudioSecond(benchmark::State& state, uint32_t frames) {
    state.SetItemsProcessed(int64_t(state.iterations()) * callsPerIteration(frames) * frames);
    state.counters["sample_rate"] = kSampleRate;
}

// Times the calls of each iteration, each given the tone where the previous
// one left it; afterIteration runs outside the time.
template <typename Call, typename After>
void timeCalls(benchmark::State& state, uint32_t frames, Call call, After afterIteration) {
    const float* samples = tone().data();
    const size_t loop = size_t(kSampleRate);
    size_t position = 0;
    const uint32_t calls = callsPerIteration(frames);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t k = 0; k < calls; ++k) {
            call(samples + position);
            position = (position + frames) % loop;
            benchmark::ClobberMemory();
        }
        state.SetIterationTime(seconds(start, std::chrono::steady_clock::now()));
        afterIteration();
    }
    reportPerAudioSecond(state, frames);
}

void BM_LV2Run(benchmark::State& state) {
    const Peer& peer = kPeers[state.range(0)];
    const auto frames = uint32_t(state.range(1));
    std::unique_ptr<lumo::lv2::LilvRunner> host;
    try {
        host = std::make_unique<lumo::lv2::LilvRunner>(peer.uri, kSampleRate, kMaxFrames, peer.bundle, peer.worker);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const auto inputs = host->audioInputs();
    if (inputs.size() != 1 || host->audioOutputs().size() != 1) {
        state.SkipWithError("not a mono plug-in");
        return;
    }
    if (peer.uiListening) {
        const lumo::lv2::CaptureRequest on = lumo::lv2::captureRequest(lumo::lv2::CaptureUrids(host->uridMap()), true);
        host->sendEvent(host->port("control"), &on.atom);
    }
    if (peer.lock != 0.0f) host->control("lock") = peer.lock;
    host->activate();
    timeCalls(
        state, frames,
        [&](const float* in) {
            // The input moves through the tone as a host's would; the output is the plug-in's own buffer.
            host->connectAudio(inputs[0], const_cast<float*>(in));
            host->run(frames);
        },
        [&] { host->waitForWorker(); });
    state.SetLabel(peer.name);
}

void BM_LV2CopyAndSum(benchmark::State& state) {
    const auto frames = uint32_t(state.range(0));
    std::vector<float> output(frames), mix(frames), block(TunerCaptureBlockLength(kSampleRate));
    float delivered = 0;
    lumo::bench::CopyAndSumState capture{mix.data(), block.data(), uint32_t(block.size()), 0,
                                         [](void* c, const float* s, uint32_t n) { *static_cast<float*>(c) += s[n - 1]; },
                                         &delivered};
    timeCalls(
        state, frames,
        [&](const float* in) {
            float* out = output.data();
            lumo::bench::copyAndSum(&in, &out, 1, frames, capture);
        },
        [] {});
    benchmark::DoNotOptimize(delivered);
}

void peerArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"plugin", "frames"});
    for (int peer = 0; peer < int(std::size(kPeers)); ++peer)
        for (int frames : {64, 512, 4096}) b->Args({peer, frames});
}

BENCHMARK(BM_LV2Run)->Apply(peerArguments)->UseManualTime();
BENCHMARK(BM_LV2CopyAndSum)->ArgName("frames")->Arg(64)->Arg(512)->Arg(4096)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
