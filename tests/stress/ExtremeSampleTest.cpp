// Samples no signal should carry but a host may hand over: NaN, infinities,
// denormals, signed zeros, the largest floats. They pass through untouched
// and are mixed by the same float arithmetic as any other sample.
#include "NamedCase.h"
#include "StressHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

namespace lumo::stress {
namespace {

using Limits = std::numeric_limits<Float32>;

const Float32 kSpecials[] = {
    Limits::quiet_NaN(),
    std::bit_cast<Float32>(0xFFC00001u),  // a negative NaN with a payload
    std::bit_cast<Float32>(0x7F800001u),  // a signalling NaN
    Limits::infinity(),
    -Limits::infinity(),
    Limits::denorm_min(),
    -Limits::denorm_min(),
    std::bit_cast<Float32>(0x007FFFFFu),  // the largest denormal
    Limits::min(),
    0.0f,
    -0.0f,
    Limits::max(),
    -Limits::max(),
    1.0f,
};
constexpr UInt32 kSpecialCount = sizeof kSpecials / sizeof kSpecials[0];

// Every pairing of specials across two channels comes up: channel c steps
// through the table at its own pace.
Float32 special(UInt32 channel, UInt64 frame) {
    return kSpecials[(frame / (channel * kSpecialCount + 1)) % kSpecialCount];
}

struct SpecialCase : lumo::test::NamedCase {
    UInt32 channels;
    UInt32 slice;
};

const SpecialCase kSpecialCases[] = {
    {"Mono", 1, 512},
    {"Stereo", 2, 333},
    {"FiveChannels", 5, 64},
};

class SpecialSamples : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialSamples, PassThroughBitForBitAndMixLikeAnyOtherSample) {
    const SpecialCase& c = GetParam();
    RecordedTuner tuner;
    auto& [hosted, blocks] = tuner;
    const double rate = 8000.0;
    const AudioStreamBasicDescription format = MakeFloat32Format(rate, c.channels);
    ASSERT_EQ(tuner.start(format, special), noErr);
    std::vector<Float32> mix;
    // Long enough for every pairing of the first two channels.
    const UInt64 total = UInt64(2 * kSpecialCount + 1) * kSpecialCount * kSpecialCount + 4 * TunerCaptureBlockLength(rate);
    for (UInt64 done = 0; done < total; done += c.slice) {
        ASSERT_EQ(hosted.render(c.slice), noErr);
        ASSERT_EQ(std::memcmp(hosted.output().data(), hosted.input().data(), hosted.input().size()), 0)
            << "slice at frame " << done;
        appendMonoMix(hosted, format, c.slice, mix);
    }
    ASSERT_EQ(blocks.samples.size(), mix.size() / TunerCaptureBlockLength(rate) * TunerCaptureBlockLength(rate));
    for (size_t i = 0; i < blocks.samples.size(); ++i)
        ASSERT_TRUE(sameSample(blocks.samples[i], mix[i]))
            << "frame " << i << ": got bits " << std::bit_cast<UInt32>(blocks.samples[i]) << ", mix bits "
            << std::bit_cast<UInt32>(mix[i]);
}

INSTANTIATE_TEST_SUITE_P(Channels, SpecialSamples, ::testing::ValuesIn(kSpecialCases), lumo::test::CaseName());

// A denormal average stays denormal: nothing flushes it to zero on the way.
TEST(SpecialSampleMix, DenormalsAreNotFlushedToZero) {
    RecordedTuner tuner;
    auto& [hosted, blocks] = tuner;
    const double rate = 8000.0;
    ASSERT_EQ(tuner.start(MakeFloat32Format(rate, 2),
                          [](UInt32 channel, UInt64) { return channel == 0 ? Limits::min() : 0.0f; }),
              noErr);
    ASSERT_EQ(hosted.renderFrames(TunerCaptureBlockLength(rate), 256), noErr);
    ASSERT_EQ(blocks.lengths.size(), 1u);
    const Float32 half = Limits::min() / 2.0f;
    ASSERT_NE(half, 0.0f);
    for (Float32 s : blocks.samples) ASSERT_EQ(std::bit_cast<UInt32>(s), std::bit_cast<UInt32>(half));
}

}  // namespace
}  // namespace lumo::stress
