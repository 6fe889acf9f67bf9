// Sample rates from the lowest the unit accepts to 768 kHz: blocks have the
// length the rate gives, exact and gapless; rates it cannot serve are
// refused at the format, leaving the previous one in place.
#include "StressHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace lumo::stress {
namespace {

// The lowest rate whose block has a frame: 13.75 Hz times the factor rounds to 1.
constexpr double kLowestRate = 13.75;

// Repeats every 1000 frames and sits 0.25 lower on each further channel, so channels differ at
// every frame: at frame 500 channel 0 gives 0.5 and channel 1 gives 0.25.
Float32 ramp(UInt32 channel, UInt64 frame) { return Float32(frame % 1000) / 1000.0f - Float32(channel) * 0.25f; }

struct RateCase {
    double rateHz;
    UInt32 expectedLength;
};

// GoogleTest allows only letters, digits and underscores in a parameter name, so 13.75 becomes
// "Hz13_75". %g keeps six significant digits: 768000 still prints whole, while a rate of a million
// or more would bring an exponent with a plus sign.
std::string nameOf(const RateCase& c) {
    char text[32];
    std::snprintf(text, sizeof text, "Hz%g", c.rateHz);
    std::string name = text;
    for (char& ch : name)
        if (ch == '.') ch = '_';
    return name;
}

// GoogleTest finds this overload by argument-dependent lookup and shows the name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const RateCase& c, std::ostream* os) { *os << nameOf(c); }

// The lengths are written out, not computed, so they check TunerCaptureBlockLength independently.
// Each is the rate over 13.75 with the fraction cut off: 8000 / 13.75 = 581.8 gives 581.
const RateCase kRateCases[] = {
    {kLowestRate, 1},   {27.5, 2},         {8000.0, 581},     {44100.0, 3207},   {96000.0, 6981},
    {192000.0, 13963}, {352800.0, 25658}, {384000.0, 27927}, {705600.0, 51316}, {768000.0, 55854},
};

class SampleRateStress : public ::testing::TestWithParam<RateCase> {};

TEST_P(SampleRateStress, BlocksHaveTheRatesLengthAndNoGaps) {
    const RateCase& c = GetParam();
    ASSERT_EQ(TunerCaptureBlockLength(c.rateHz), c.expectedLength);
    RecordedTuner tuner;
    auto& [hosted, blocks] = tuner;
    const AudioStreamBasicDescription format = MakeFloat32Format(c.rateHz, 2);
    ASSERT_EQ(tuner.start(format, ramp, 4096), noErr);

    Float64 unitRate = 0;
    UInt32 size = sizeof unitRate;
    ASSERT_EQ(AudioUnitGetProperty(hosted.unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0,
                                   &unitRate, &size),
              noErr);
    EXPECT_EQ(unitRate, c.rateHz);

    // Seeding from the rate repeats the same slices on each run of a case.
    std::mt19937 random(UInt32(c.rateHz));
    std::uniform_int_distribution<UInt32> sliceFrames(1, 4096);
    std::vector<Float32> mix;
    // Three blocks and a bit: 20 frames at the lowest rate, where one slice can span many blocks,
    // and 167579 at 768 kHz, where a block spans many slices.
    const UInt64 total = 3 * UInt64(c.expectedLength) + 17;
    for (UInt64 done = 0; done < total;) {
        const UInt32 frames = sliceFrames(random);
        ASSERT_EQ(hosted.render(frames), noErr);
        appendMonoMix(hosted, format, frames, mix);
        done += frames;
    }
    // The last slice usually overshoots the total, so the count comes from the frames really
    // mixed; the division leaves out the unfinished block.
    ASSERT_EQ(blocks.lengths.size(), mix.size() / c.expectedLength);
    for (UInt32 l : blocks.lengths) EXPECT_EQ(l, c.expectedLength);
    // Captured blocks lie end to end, so one lost or repeated frame would shift everything after
    // it against the mix.
    for (size_t i = 0; i < blocks.samples.size(); ++i) ASSERT_TRUE(sameSample(blocks.samples[i], mix[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, SampleRateStress, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return nameOf(info.param); });

class RefusedRate : public ::testing::TestWithParam<double> {};

TEST_P(RefusedRate, FormatIsRefusedAndThePreviousRateStays) {
    test::HostedUnit hosted(tunerComponent(), test::Entry::Factory);
    ASSERT_EQ(hosted.setFormat(kAudioUnitScope_Output, MakeFloat32Format(48000.0, 2)), noErr);
    const AudioStreamBasicDescription refused = MakeFloat32Format(GetParam(), 2);
    EXPECT_NE(AudioUnitSetProperty(hosted.unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   &refused, sizeof refused),
              noErr);
    // The same rate again through the sample rate property alone, a second way in that must refuse
    // it too.
    const Float64 rate = GetParam();
    EXPECT_NE(AudioUnitSetProperty(hosted.unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate,
                                   sizeof rate),
              noErr);
    AudioStreamBasicDescription now{};
    UInt32 size = sizeof now;
    ASSERT_EQ(AudioUnitGetProperty(hosted.unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &now,
                                   &size),
              noErr);
    EXPECT_EQ(now.mSampleRate, 48000.0);
}

// The first value is the closest double below the lowest rate. NaN fails every ordered comparison,
// so a plain "too low" check would let it through.
INSTANTIATE_TEST_SUITE_P(Rates, RefusedRate,
                         ::testing::Values(std::nextafter(kLowestRate, 0.0), 1.0, 0.0, -44100.0,
                                           std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity()));

// A host that switches to 768 kHz while rendering and resets, as hosts do:
// the next block has the new length, and nothing of the old rate's partial
// block leaks into it.
TEST(SampleRateSwitch, ResetAfterSwitchingTo768kHzStartsAFullLengthBlock) {
    RecordedTuner tuner;
    auto& [hosted, blocks] = tuner;
    const AudioStreamBasicDescription format = MakeFloat32Format(44100.0, 1);
    ASSERT_EQ(tuner.start(format, ramp, 4096), noErr);
    // One block of 3207 frames is completed and 1793 frames stay pending for the reset to discard.
    ASSERT_EQ(hosted.renderFrames(5000, 4096), noErr);
    ASSERT_EQ(blocks.lengths.size(), 1u);
    ASSERT_EQ(hosted.setSampleRate(768000.0), noErr);
    ASSERT_EQ(hosted.reset(), noErr);
    std::vector<Float32> mix;
    AudioStreamBasicDescription fast = format;
    fast.mSampleRate = 768000.0;
    // Two blocks need 111708 frames, so 28 slices are rendered and the surplus 2980 frames
    // complete no further block.
    while (mix.size() < 2 * size_t(TunerCaptureBlockLength(768000.0))) {
        ASSERT_EQ(hosted.render(4096), noErr);
        appendMonoMix(hosted, fast, 4096, mix);
    }
    ASSERT_EQ(blocks.lengths.size(), 3u);
    EXPECT_EQ(blocks.lengths[1], TunerCaptureBlockLength(768000.0));
    EXPECT_EQ(blocks.lengths[2], TunerCaptureBlockLength(768000.0));
    // The mix starts after the reset, so the old rate's block is skipped to line the two up.
    const size_t first = blocks.lengths[0];
    for (size_t i = 0; i < 2 * size_t(TunerCaptureBlockLength(768000.0)); ++i)
        ASSERT_TRUE(sameSample(blocks.samples[first + i], mix[i])) << i;
}

}  // namespace
}  // namespace lumo::stress
