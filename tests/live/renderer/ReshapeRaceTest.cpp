// The main thread re-initializes the unit for new stream shapes while an audio
// thread keeps calling the callback, released together: the audio thread never
// waits, renders silence while the gate is shut, and every block it delivers
// has the length of the rate the unit was set up for at that moment.
#include "RendererFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using lumo::live::LiveRenderer;
using lumo::live::StreamShape;

TEST(LiveRendererRace, ReshapingWhileTheAudioThreadRendersKeepsBlocksWhole) {
    const StreamShape shapes[] = {{44100, 1, 256}, {48000, 1, 512}, {96000, 1, 128}};
    livetest::CountedUnit counted(shapes[0].sampleRate, 1, shapes[0].frames);
    LiveRenderer renderer(counted.unit, shapes[0]);
    std::atomic<bool> go{false}, stop{false};
    std::atomic<uint64_t> calls{0};
    std::thread audio([&] {
        std::vector<float> plane(512, 0.25f), monitor(512);
        const float* input[1] = {plane.data()};
        float* output[1] = {monitor.data()};
        while (!go.load(std::memory_order_acquire)) {
        }
        for (uint32_t n = 0; !stop.load(std::memory_order_acquire); ++n) {
            renderer.process(input, output, 128 + (n % 3) * 128);  // at most the largest shape's period
            calls.fetch_add(1, std::memory_order_relaxed);
        }
    });
    go.store(true, std::memory_order_release);
    for (int i = 1; i <= 30; ++i) {
        const StreamShape& shape = shapes[i % 3];
        renderer.reshape(shape);
        EXPECT_EQ(renderer.shape(), shape);
        // The audio thread goes on, and its next block has the new rate's length.
        const uint64_t before = counted.blocks.load(std::memory_order_acquire);
        while (counted.blocks.load(std::memory_order_acquire) == before) std::this_thread::yield();
        EXPECT_EQ(counted.lastBlockFrames.load(std::memory_order_relaxed), TunerCaptureBlockLength(shape.sampleRate));
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_GT(renderer.silentPeriods(), 0u);  // periods longer than a shape allows, and shut-gate periods
}

}  // namespace
