// The hand-off between the render thread and the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PanelBlockQueue.h"

namespace {

// Neighbouring samples differ by one, so a shifted, shortened or mixed block cannot compare equal
// to the expected one.
std::vector<float> ramp(uint32_t frames, float first) {
    std::vector<float> v(frames);
    for (uint32_t i = 0; i < frames; ++i) v[i] = first + static_cast<float>(i);
    return v;
}

TEST(PanelBlockQueue, BlocksComeOutInOrderWithTheirOwnLength) {
    // Four slots of at most 100 frames each; the middle block fills its slot exactly.
    PanelBlockQueue queue(4, 100);
    const uint32_t lengths[] = {1, 100, 37};
    // Each ramp is a temporary that is gone after its push, so the later drain finds the right
    // samples only if push has copied them. The starts 0, 1000 and 2000 keep the blocks' values
    // apart.
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(queue.push(ramp(lengths[i], 1000.0f * i).data(), lengths[i]));
    std::vector<std::vector<float>> seen;
    EXPECT_EQ(queue.drain([&](const float* s, uint32_t n) { seen.emplace_back(s, s + n); }), 3u);
    ASSERT_EQ(seen.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(seen[i], ramp(lengths[i], 1000.0f * i)) << i;
    EXPECT_EQ(queue.droppedCount(), 0u);
}

struct SizeCase {
    uint32_t frames;
    bool fits;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.frames << " frames"; }

class PanelBlockQueueSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PanelBlockQueueSize, BlockLongerThanASlotIsDroppedAndCounted) {
    const SizeCase c = GetParam();
    // The slot length is 3207 frames, so 3207 is the last size that fits and 3208 the first that
    // is dropped.
    PanelBlockQueue queue(2, 3207);
    const std::vector<float> block = ramp(c.frames, 0.0f);
    EXPECT_EQ(queue.push(block.data(), c.frames), c.fits);
    EXPECT_EQ(queue.droppedCount(), c.fits ? 0u : 1u);
    uint32_t seenFrames = 0;
    queue.drain([&](const float*, uint32_t n) { seenFrames = n; });
    EXPECT_EQ(seenFrames, c.fits ? c.frames : 0u);
}

// A block of zero frames is accepted and is not counted as dropped.
INSTANTIATE_TEST_SUITE_P(Sizes, PanelBlockQueueSize,
                         ::testing::Values(SizeCase{0, true}, SizeCase{1, true}, SizeCase{3206, true},
                                           SizeCase{3207, true}, SizeCase{3208, false}, SizeCase{13963, false}));

// Five pushes meet three slots: 0, 1 and 2 stay, 3 and 4 are refused and counted.
TEST(PanelBlockQueue, FullRingDropsTheNewBlockAndKeepsTheOldOnes) {
    PanelBlockQueue queue(3, 8);
    for (int i = 0; i < 5; ++i) {
        const float v = static_cast<float>(i);
        queue.push(&v, 1);
    }
    EXPECT_EQ(queue.droppedCount(), 2u);
    std::vector<float> seen;
    queue.drain([&](const float* s, uint32_t) { seen.push_back(*s); });
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    // Slots freed by the drain take blocks again.
    const float v = 9.0f;
    EXPECT_TRUE(queue.push(&v, 1));
}

TEST(PanelBlockQueue, BlockPushedDuringADrainWaitsForTheNextOne) {
    PanelBlockQueue queue(4, 1);
    const float first = 1.0f;
    queue.push(&first, 1);
    int calls = 0;
    // The drain hands over only what was queued when it began. Otherwise this callback, which
    // pushes a block on each call, would keep feeding it.
    EXPECT_EQ(queue.drain([&](const float*, uint32_t) {
                  ++calls;
                  const float later = 2.0f;
                  queue.push(&later, 1);
              }),
              1u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(queue.drain([](const float*, uint32_t) {}), 1u);
}

// A producer and a consumer released together: every block arrives whole and
// in order, or is counted as dropped; none is torn or repeated.
TEST(PanelBlockQueue, ConcurrentProducerAndConsumerNeverTearABlock) {
    constexpr uint32_t kFrames = 257;
    constexpr uint64_t kBlocks = 20000;
    PanelBlockQueue queue(8, kFrames);
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<float> block(kFrames);
        while (!go.load(std::memory_order_acquire)) {}
        for (uint64_t b = 0; b < kBlocks; ++b) {
            // A block carries its own number in every sample, so a mixture of two blocks shows as
            // unequal samples. Numbers up to 19999 are exact in a float.
            for (uint32_t i = 0; i < kFrames; ++i) block[i] = static_cast<float>(b);
            queue.push(block.data(), kFrames);
        }
        done.store(true, std::memory_order_release);
    });
    // These are plain variables because only the main thread runs consume.
    uint64_t received = 0;
    float last = -1.0f;
    bool torn = false, outOfOrder = false;
    auto consume = [&](const float* s, uint32_t n) {
        ++received;
        if (n != kFrames) torn = true;
        for (uint32_t i = 1; i < n; ++i)
            if (s[i] != s[0]) torn = true;
        // Strictly greater catches a repeated block as well as a late one, yet allows the gaps
        // that drops leave. last starts at -1 so that block 0 passes.
        if (!(s[0] > last)) outOfOrder = true;
        last = s[0];
    };
    go.store(true, std::memory_order_release);
    while (!done.load(std::memory_order_acquire)) queue.drain(consume);
    producer.join();
    // The loop may end with blocks still queued, pushed after its last drain. Once the producer
    // has joined, this drain collects them, and the sums below can be exact.
    queue.drain(consume);
    EXPECT_FALSE(torn);
    EXPECT_FALSE(outOfOrder);
    EXPECT_EQ(received + queue.droppedCount(), kBlocks);
    // pushedCount leaves out the dropped blocks, so it must equal what the consumer received.
    EXPECT_EQ(queue.pushedCount(), received);
}

}  // namespace
