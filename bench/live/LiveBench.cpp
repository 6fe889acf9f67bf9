// The live tuner's costs: the audio callback (LiveRenderer::process through
// the unit, capture link installed) per period size against the copy-and-sum
// floor; and a whole live session on the wall clock, fed at the pace of a
// sound card, with the panel's window open on an X server of the bench's own:
// the main thread's CPU per second of audio, and the time from a tone's onset
// to the first block whose panel shows its note; with the musician's display,
// whose strobe the window's timer redraws 60 times a second, as live shows it.
#include "CopyAndSumBench.h"
#include "LiveRenderer.h"
#include "TunerSession.h"
#include "Xvfb.h"
#include "appkit/ClassRegistry.h"
#include "appkit/ScreenWindow.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

namespace {

using lumo::live::LiveRenderer;
using lumo::live::StreamShape;

constexpr double kSampleRate = 44100.0;

void BM_LiveCallback(benchmark::State& state) {
    const auto frames = static_cast<uint32_t>(state.range(0));
    lumo::host::UnitHost unit(lumo::host::findTunerComponent(LUMO_COMPONENT_DIR), LUMO_COMPONENT_DIR);
    unit.configure(kSampleRate, 1, frames);
    unit.initialize();
    float delivered = 0;
    CaptureCallback callback = &lumo::bench::sinkBlock;
    void* context = &delivered;
    AudioUnitSetProperty(unit.unit(), kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0, &callback, 8);
    AudioUnitSetProperty(unit.unit(), kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &context, 8);
    {
        LiveRenderer renderer(unit, StreamShape{kSampleRate, 1, frames});
        const auto planes = lumo::bench::noisePlanes(1, frames);
        const float* input[1] = {planes[0].data()};
        float* output[1] = {nullptr};  // not monitored: the renderer's own planes
        for (auto _ : state) {
            renderer.process(input, output, frames);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
        if (renderer.silentPeriods() != 0) state.SkipWithError("the unit refused periods");
    }
    void* none = nullptr;
    AudioUnitSetProperty(unit.unit(), kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0, &none, 8);
    AudioUnitSetProperty(unit.unit(), kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &none, 8);
    benchmark::DoNotOptimize(delivered);
}

void BM_LiveCopyAndSum(benchmark::State& state) {
    lumo::bench::measureCopyAndSum(state, 1, static_cast<uint32_t>(state.range(0)), kSampleRate);
}

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A sound card's pace: one period every period's time, silence and then a
// 445 Hz tone from `onsetSeconds` on. [audio thread of its own]
class PacedFeeder {
public:
    PacedFeeder(LiveRenderer& renderer, double rate, uint32_t period, double onsetSeconds)
        : mRenderer(renderer), mRate(rate), mPeriod(period), mOnsetFrame(uint64_t(onsetSeconds * rate)),
          mThread([this] { run(); }) {}
    ~PacedFeeder() {
        mStop = true;
        mThread.join();
    }
    // Clock seconds when the first tone frame was handed over; 0 before.
    double onset() const { return mOnset.load(std::memory_order_acquire); }

private:
    void run() {
        std::vector<float> plane(mPeriod);
        const float* input[1] = {plane.data()};
        float* output[1] = {nullptr};
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t frame = 0; !mStop; frame += mPeriod) {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(double(frame + mPeriod) / mRate));
            for (uint32_t i = 0; i < mPeriod; ++i) {
                const uint64_t n = frame + i;
                plane[i] = n < mOnsetFrame ? 0.0f
                                           : float(0.5 * std::sin(2 * M_PI * 445.0 * double(n - mOnsetFrame) / mRate));
            }
            if (frame + mPeriod > mOnsetFrame && onset() == 0) {
                // The onset lies in this period: its time is the period's end
                // less the frames after it, as a card would have captured it.
                const double after = double(frame + mPeriod - mOnsetFrame) / mRate;
                mOnset.store(Clock::now() - after, std::memory_order_release);
            }
            mRenderer.process(input, output, mPeriod);
        }
    }

    LiveRenderer& mRenderer;
    const double mRate;
    const uint32_t mPeriod;
    const uint64_t mOnsetFrame;
    std::atomic<bool> mStop{false};
    std::atomic<double> mOnset{0};
    std::thread mThread;
};

// window: 0 none, 1 the seed's display, 2 the musician's (the strobe at 60 fps).
void BM_LiveSession(benchmark::State& state) {
    const bool withWindow = state.range(0) != 0;
    const bool musician = state.range(0) == 2;
    constexpr double kRate = 48000;
    constexpr uint32_t kPeriod = 256;
    constexpr double kOnsetSeconds = 1.0, kSteadyFrom = 0.5, kSteadySeconds = 3.0;
    livetest::Xvfb x;
    if (!x.started()) {
        state.SkipWithError("no Xvfb to open the window on");
        return;
    }
    ::setenv("DISPLAY", x.display().c_str(), 1);
    double cpuPerSecond = 0, latency = 0, framesPerSecond = 0;
    for (auto _ : state) {
        lumo::host::SessionConfig config;
        config.bundlePath = LUMO_COMPONENT_DIR;
        config.sampleRate = kRate;
        config.channels = 1;
        config.maximumFrames = kPeriod;
        config.wallClock = true;
        lumo::host::TunerSession session(config);
        if (musician)
            ClassRegistry::sendAction("setDisplay:", session.panel().panelView(), make<NSString>("musician").get());
        ScreenWindowOptions options;
        options.title = "Lumo Strobe Tuner";
        std::string error;
        NSRunLoop* loop = NSRunLoop::mainRunLoop();
        std::unique_ptr<ScreenWindow> window;
        if (withWindow) {
            window = ScreenWindow::open(session.panel().window(), options, &error);
            if (!window) {
                state.SkipWithError(error.c_str());
                return;
            }
            window->attachToRunLoop(loop);
        }
        LiveRenderer renderer(session.unit(), StreamShape{kRate, 1, kPeriod});
        PacedFeeder feeder(renderer, kRate, kPeriod, kOnsetSeconds);
        int64_t seen = 0, dropped = 0;
        session.reader().readCounts(seen, dropped);
        double firstNote = 0;
        const auto observer = loop->addObserver([&] {
            if (firstNote != 0 || feeder.onset() == 0) return;  // the steady part measures the tuner alone
            int64_t blocks = 0, lost = 0;
            session.reader().readCounts(blocks, lost);
            if (blocks <= seen) return;
            seen = blocks;
            const lumo::host::PanelReading r = session.reader().read(0, false);
            if (r.accepted() && r.shownNote() == "A4") firstNote = Clock::now();
        });
        while (feeder.onset() == 0) loop->runUntilDate(Clock::now() + 0.01);
        const double onset = feeder.onset();
        loop->runUntilDate(onset + kSteadyFrom);
        const double framesBefore = session.reader().read(0, false).strobeFrames;
        const double cpuBefore = threadCpuSeconds(), wallBefore = Clock::now();
        loop->runUntilDate(wallBefore + kSteadySeconds);
        cpuPerSecond = (threadCpuSeconds() - cpuBefore) / (Clock::now() - wallBefore);
        framesPerSecond = (session.reader().read(0, false).strobeFrames - framesBefore) / (Clock::now() - wallBefore);
        loop->removeObserver(observer);
        latency = firstNote > 0 ? firstNote - onset : -1;
    }
    state.counters["main_cpu_us_per_s"] = cpuPerSecond * 1e6;
    state.counters["onset_to_note_ms"] = latency * 1e3;
    if (musician) state.counters["strobe_frames_per_s"] = framesPerSecond;
    // One capture block's time and one period: when the first block wholly
    // after the onset is complete.
    state.counters["block_plus_period_ms"] =
        (double(TunerCaptureBlockLength(kRate)) + double(kPeriod)) / kRate * 1e3;
    if (latency < 0) state.SkipWithError("the panel never showed the note");
}

BENCHMARK(BM_LiveCallback)->ArgName("frames")->Arg(64)->Arg(128)->Arg(256)->Arg(1024);
BENCHMARK(BM_LiveCopyAndSum)->ArgName("frames")->Arg(64)->Arg(128)->Arg(256)->Arg(1024);
BENCHMARK(BM_LiveSession)->ArgName("window")->Arg(1)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
