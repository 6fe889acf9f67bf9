// Slice sizes changing at random between 1 and the maximum, in every buffer
// arrangement a host uses: the output equals the input bit for bit, and the
// blocks are the independent mono mix, exact, without gap or overlap.
#include "NamedCase.h"
#include "StressHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace lumo::stress {
namespace {

using Output = test::HostedUnit::Output;

struct SliceCase : lumo::test::NamedCase {
    UInt32 channels;
    bool interleaved;
    Output output;
    UInt32 maxFrames;
};

const SliceCase kSliceCases[] = {
    {"MonoHostBuffers", 1, false, Output::HostBuffers, 4096},
    {"StereoUnitBuffers", 2, false, Output::UnitBuffers, 4096},
    {"StereoInterleaved", 2, true, Output::HostBuffers, 4096},
    {"ThreeChannelsInPlace", 3, false, Output::InputInPlace, 1024},
    {"EightChannelsLargeSlices", 8, false, Output::HostBuffers, 8192},
    {"StereoSmallMaximum", 2, false, Output::HostBuffers, 7},
};

// A reproducible signal, different on every channel and frame.
Float32 noise(UInt32 channel, UInt64 frame) {
    uint64_t x = (frame + 1) * 0x9E3779B97F4A7C15ull ^ (uint64_t(channel) << 48);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return Float32(int32_t(x >> 40) - (1 << 23)) / Float32(1 << 23);
}

class SliceStress : public ::testing::TestWithParam<SliceCase> {};

TEST_P(SliceStress, OutputEqualsInputAndBlocksAreTheExactMix) {
    const SliceCase& c = GetParam();
    RecordedTuner tuner;
    auto& [hosted, blocks] = tuner;
    ASSERT_EQ(hosted.openStatus(), noErr);
    const double rate = 44100.0;
    const AudioStreamBasicDescription format = MakeFloat32Format(rate, c.channels, c.interleaved);
    ASSERT_EQ(tuner.start(format, noise, c.maxFrames), noErr);

    std::mt19937 random(c.channels * 7919 + c.maxFrames);
    std::uniform_int_distribution<UInt32> sliceFrames(1, c.maxFrames);
    std::vector<Float32> mix;
    const UInt64 total = 12 * UInt64(TunerCaptureBlockLength(rate)) + 123;
    UInt64 done = 0;
    for (int call = 0; done < total; ++call) {
        // The two ends of the range come up early; then anything between.
        const UInt32 frames = call == 0 ? 1 : call == 1 ? c.maxFrames : sliceFrames(random);
        ASSERT_EQ(hosted.render(frames, c.output), noErr) << "slice of " << frames;
        ASSERT_EQ(hosted.output().size(), hosted.input().size());
        ASSERT_EQ(std::memcmp(hosted.output().data(), hosted.input().data(), hosted.input().size()), 0)
            << "render call " << call << ", " << frames << " frames";
        appendMonoMix(hosted, format, frames, mix);
        done += frames;
    }

    const UInt32 length = TunerCaptureBlockLength(rate);
    ASSERT_EQ(blocks.lengths.size(), mix.size() / length);
    for (UInt32 l : blocks.lengths) EXPECT_EQ(l, length);
    for (size_t i = 0; i < blocks.samples.size(); ++i)
        ASSERT_TRUE(sameSample(blocks.samples[i], mix[i])) << "block " << i / length << ", frame " << i % length;
}

INSTANTIATE_TEST_SUITE_P(Arrangements, SliceStress, ::testing::ValuesIn(kSliceCases), lumo::test::CaseName());

// One slice above the maximum is refused as a whole and nothing is captured
// from it; the next slices carry on with the block where it stood.
TEST(SliceStressLimits, SliceAboveTheMaximumIsRefusedWithoutAGap) {
    RecordedTuner tuner;
    auto& [hosted, blocks] = tuner;
    const AudioStreamBasicDescription format = MakeFloat32Format(44100.0, 2);
    ASSERT_EQ(tuner.start(format, noise, 512), noErr);
    std::vector<Float32> mix;
    for (int call = 0; mix.size() < 3 * size_t(TunerCaptureBlockLength(44100.0)); ++call) {
        if (call % 3 == 1) {
            EXPECT_NE(hosted.render(513), noErr);
            continue;
        }
        ASSERT_EQ(hosted.render(512), noErr);
        appendMonoMix(hosted, format, 512, mix);
    }
    // The refused slices' frames were handed out by the signal but never
    // reached the unit: compare with the mix of what was rendered.
    ASSERT_EQ(blocks.lengths.size(), mix.size() / TunerCaptureBlockLength(44100.0));
    for (size_t i = 0; i < blocks.samples.size(); ++i) ASSERT_TRUE(sameSample(blocks.samples[i], mix[i])) << i;
}

}  // namespace
}  // namespace lumo::stress
