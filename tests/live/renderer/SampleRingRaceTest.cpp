// The ring the live piano measure reads the audio thread's samples through:
// a writer and a reader racing (also under TSan) never see a torn or reordered
// sample, and what did not fit is exactly what is counted as lost.
#include "SampleRing.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(SampleRingRace, ReaderSeesEveryWrittenSampleInOrderOrCountedLost) {
    lumo::live::SampleRing ring(1000);
    EXPECT_EQ(ring.capacity(), 1024u);
    constexpr uint32_t kTotal = 1 << 21;  // whole numbers a float holds exactly
    std::thread writer([&] {
        std::vector<float> chunk(300);
        for (uint32_t next = 0; next < kTotal;) {
            const uint32_t n = std::min<uint32_t>(1 + next % 293, kTotal - next);
            for (uint32_t i = 0; i < n; ++i) chunk[i] = float(next + i);
            ring.write(chunk.data(), n);
            next += n;
        }
    });
    std::vector<float> got(512);
    uint64_t read = 0;
    float last = -1.0f;
    bool ordered = true;
    for (;;) {
        const std::size_t n = ring.read(got.data(), got.size());
        for (std::size_t i = 0; i < n; ++i) {
            ordered = ordered && got[i] > last;
            last = got[i];
        }
        read += n;
        if (n == 0 && read + ring.lost() == kTotal) break;
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(read + ring.lost(), kTotal);
}

TEST(SampleRingRace, AWriteThatDoesNotFitIsRefusedWhole) {
    lumo::live::SampleRing ring(4);
    const float a[3] = {1, 2, 3}, b[2] = {4, 5};
    ring.write(a, 3);
    ring.write(b, 2);  // one place left: refused, not split
    EXPECT_EQ(ring.lost(), 2u);
    float out[4] = {};
    ASSERT_EQ(ring.read(out, 4), 3u);
    EXPECT_EQ(out[2], 3.0f);
    ring.write(b, 2);
    ASSERT_EQ(ring.read(out, 4), 2u);
    EXPECT_EQ(out[0], 4.0f);
}

}  // namespace
