// Initialization, rendering rules, bypass and reset, as a host sees them.
#include "CaptureLink.h"
#include "FloatBits.h"
#include "HostedUnit.h"
#include "NamedCase.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include "UnitProperties.h"
#include <cstring>
#include <gtest/gtest.h>

namespace lumo::test {
namespace {

// Drives a tuner unit through the calls a host makes and checks what each state allows: setting
// formats, initializing, rendering, bypassing, resetting and uninitializing. The input is a ramp
// that grows by 0.25 per frame and by 1 per channel, so frame 4 of channel 1 is 2.0, and the first
// sample of a captured block tells at which frame the block began. A BlockRecorder linked to the
// unit receives the blocks. At 44100 Hz a block takes 3207 frames, and the frame counts in the
// bypass, reset and uninitialize tests are built around that number.
Float32 ramp(UInt32 c, UInt64 frame) { return Float32(frame) * 0.25f + Float32(c); }

class LifecycleTest : public ::testing::Test {
protected:
    HostedUnit host{tunerComponent(), Entry::Factory};
    BlockRecorder recorder;
    void SetUp() override { ASSERT_EQ(host.openStatus(), noErr); }
};

struct ChannelCase {
    UInt32 in, out;
    OSStatus status;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in place
// of raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.in << " in, " << c.out << " out"; }

// LifecycleTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InitializeChannels : public LifecycleTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(InitializeChannels, NeedsEqualNonZeroCounts) {
    const ChannelCase c = GetParam();
    // Each scope accepts its own count, even when the two do not match. The mismatch is only
    // reported by AudioUnitInitialize, where both are known.
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Input, MakeFloat32Format(44100, c.in)), noErr);
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Output, MakeFloat32Format(44100, c.out)), noErr);
    EXPECT_EQ(AudioUnitInitialize(host.unit()), c.status);
}

INSTANTIATE_TEST_SUITE_P(Counts, InitializeChannels,
                         ::testing::Values(ChannelCase{2, 1, kAudioUnitErr_FormatNotSupported},
                                           ChannelCase{1, 2, kAudioUnitErr_FormatNotSupported},
                                           ChannelCase{1, 1, noErr}, ChannelCase{2, 2, noErr},
                                           ChannelCase{8, 8, noErr}));

TEST_F(LifecycleTest, ZeroChannelsAreRefusedAsAFormat) {
    // Starts from a valid mono format and clears the channel count, so nothing else can be the
    // reason for the refusal.
    AudioStreamBasicDescription none = MakeFloat32Format(44100, 1);
    none.mChannelsPerFrame = 0;
    EXPECT_EQ(host.setFormat(kAudioUnitScope_Output, none), kAudioUnitErr_FormatNotSupported);
}

struct FormatCase : NamedCase {
    AudioStreamBasicDescription format;
};

class OtherSampleFormats : public LifecycleTest, public ::testing::WithParamInterface<FormatCase> {};

// These formats can be set and initialized, and the error first appears when rendering. The same
// error must then be readable as the last render error, and no block may reach the recorder.
TEST_P(OtherSampleFormats, ReachTheUnimplementedProcess) {
    ASSERT_EQ(host.configure(GetParam().format, ramp), noErr);
    ASSERT_EQ(link(host.unit(), recorder), noErr);
    EXPECT_EQ(host.render(512), kAudio_UnimplementedError);
    OSStatus last = noErr;
    ASSERT_EQ(getGlobalProperty(host.unit(), kAudioUnitProperty_LastRenderError, last), noErr);
    EXPECT_EQ(last, kAudio_UnimplementedError);
    EXPECT_EQ(recorder.blockCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, OtherSampleFormats,
                         ::testing::Values(FormatCase{"Int16", MakeInt16Format(44100, 2)},
                                           FormatCase{"Int16Interleaved", MakeInt16Format(44100, 2, true)},
                                           FormatCase{"Fixed824", MakeFixed824Format(44100, 2)},
                                           FormatCase{"Fixed824Mono", MakeFixed824Format(44100, 1)}),
                         CaseName());

TEST_F(LifecycleTest, UnsupportedFormatsAreRefused) {
    AudioStreamBasicDescription f = MakeFloat32Format(44100, 2);
    // Each copy of the valid format gets one bad field. Three bytes per frame, for example, cannot
    // hold even one 4-byte Float32 sample.
    AudioStreamBasicDescription bad[6] = {f, f, f, f, f, f};
    bad[0].mFormatID = FourCC("aac ");
    bad[1].mBitsPerChannel = 64;
    bad[2].mFormatFlags |= kAudioFormatFlagIsBigEndian;
    bad[3].mBytesPerFrame = 3;
    bad[4].mSampleRate = std::numeric_limits<double>::quiet_NaN();
    bad[5].mSampleRate = -44100;
    for (auto& b : bad) EXPECT_EQ(host.setFormat(kAudioUnitScope_Input, b), kAudioUnitErr_FormatNotSupported);
}

struct RateCase {
    Float64 rate;
    OSStatus status;
};

TEST_F(LifecycleTest, RatesThatGiveNoBlockAreRefusedWhenSet) {
    // The limit fits the block length: 44100 / 13.75 is 3207.27, cut to 3207 frames. By the same
    // division 13.75 Hz gives a block of one frame, while 13.74 Hz gives less than one and is
    // refused.
    const RateCase cases[] = {{13.74, kAudioUnitErr_FormatNotSupported},
                              {1.0, kAudioUnitErr_FormatNotSupported},
                              {0.0, kAudioUnitErr_FormatNotSupported},
                              {13.75, noErr},
                              {8000.0, noErr}};
    for (const RateCase& c : cases) {
        // The rate can be set through three scopes or as part of a stream format, and all of these
        // routes must give the same answer.
        for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output, kAudioUnitScope_Global})
            EXPECT_EQ(AudioUnitSetProperty(host.unit(), kAudioUnitProperty_SampleRate, scope, 0, &c.rate,
                                           sizeof c.rate),
                      c.status)
                << c.rate << " in scope " << scope;
        AudioStreamBasicDescription f = MakeFloat32Format(c.rate, 2);
        EXPECT_EQ(host.setFormat(kAudioUnitScope_Output, f), c.status) << c.rate;
    }
    Float64 now = 0;
    ASSERT_EQ(getGlobalProperty(host.unit(), kAudioUnitProperty_SampleRate, now), noErr);
    // 8000 is the last rate in the table, so the order of the cases decides this value.
    EXPECT_EQ(now, 8000.0);
}

TEST_F(LifecycleTest, RenderRefusesMoreThanTheMaximumFrames) {
    // Has to come before configure, which leaves the unit initialized and the maximum fixed.
    ASSERT_EQ(host.setMaxFrames(1024), noErr);
    ASSERT_EQ(host.configure(MakeFloat32Format(44100, 2), ramp), noErr);
    EXPECT_EQ(host.render(1024), noErr);
    EXPECT_EQ(host.render(1025), kAudioUnitErr_TooManyFramesToProcess);
    // Buffers were sized at initialization; the maximum is fixed until uninitialized.
    EXPECT_EQ(host.setMaxFrames(2048), kAudioUnitErr_Initialized);
    ASSERT_EQ(AudioUnitUninitialize(host.unit()), noErr);
    EXPECT_EQ(host.setMaxFrames(2048), noErr);
    ASSERT_EQ(AudioUnitInitialize(host.unit()), noErr);
    EXPECT_EQ(host.render(2048), noErr);
    EXPECT_EQ(0, std::memcmp(host.output().data(), host.input().data(), host.input().size()));
}

TEST_F(LifecycleTest, RenderNeedsInitializationAndAnInput) {
    // Formats are set by hand here because configure would also supply an input. The first render
    // lacks both initialization and input, and the answer shows that missing initialization is
    // reported first.
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Input, MakeFloat32Format(44100, 1)), noErr);
    ASSERT_EQ(host.setFormat(kAudioUnitScope_Output, MakeFloat32Format(44100, 1)), noErr);
    EXPECT_EQ(host.render(64), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(AudioUnitInitialize(host.unit()), noErr);
    EXPECT_EQ(host.render(64), kAudioUnitErr_NoConnection);
}

TEST_F(LifecycleTest, OnlyTheRateMayChangeWhileInitialized) {
    ASSERT_EQ(host.configure(MakeFloat32Format(44100, 2), ramp), noErr);
    EXPECT_EQ(host.setFormat(kAudioUnitScope_Output, MakeFloat32Format(44100, 1)), kAudioUnitErr_Initialized);
    EXPECT_EQ(host.setFormat(kAudioUnitScope_Output, MakeFloat32Format(44100, 2, true)), kAudioUnitErr_Initialized);
    // Same channel count and layout as before, with only the rate changed, so it is accepted
    // without uninitializing.
    EXPECT_EQ(host.setFormat(kAudioUnitScope_Output, MakeFloat32Format(96000, 2)), noErr);
}

TEST_F(LifecycleTest, BypassPassesAudioWithoutBlocksAndLeavingItResets) {
    ASSERT_EQ(host.configure(MakeFloat32Format(44100, 2), ramp), noErr);
    ASSERT_EQ(link(host.unit(), recorder), noErr);
    // 3000 frames stay short of the 3207 that make a block, so a partial block is pending when
    // bypass starts.
    ASSERT_EQ(host.renderFrames(3000, 512), noErr);
    ASSERT_EQ(host.setBypass(true), noErr);
    UInt32 bypass = 0, size = sizeof bypass;
    ASSERT_EQ(AudioUnitGetProperty(host.unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &bypass,
                                   &size),
              noErr);
    EXPECT_EQ(bypass, 1u);
    // Both output modes run for each size, 2 * (512 + 100 + 4096 + 1) = 9418 frames in all. That
    // is more than two blocks' worth, so the zero count below shows that bypassed audio is not
    // captured.
    for (UInt32 n : {512u, 100u, 4096u, 1u}) {
        for (auto mode : {HostedUnit::Output::HostBuffers, HostedUnit::Output::UnitBuffers}) {
            ASSERT_EQ(host.render(n, mode), noErr);
            EXPECT_EQ(0, std::memcmp(host.output().data(), host.input().data(), host.input().size()));
        }
    }
    EXPECT_EQ(recorder.blockCount(), 0u);
    ASSERT_EQ(host.setBypass(false), noErr);
    // The 3000 frames before bypass were discarded: the next block starts here.
    UInt64 restart = host.framesRendered();
    // One frame short of a block. Had the earlier 3000 frames been kept, a block would have
    // arrived after 207 of these.
    ASSERT_EQ(host.renderFrames(3206, 512), noErr);
    EXPECT_EQ(recorder.blockCount(), 0u);
    ASSERT_EQ(host.render(1), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    // A stereo block holds the mean of the two channels, which for this ramp is restart * 0.25 +
    // 0.5.
    EXPECT_TRUE(sameBits(recorder.block(0)[0], (ramp(1, restart) + ramp(0, restart)) / 2.0f));
}

TEST_F(LifecycleTest, ResetDiscardsThePartialBlock) {
    ASSERT_EQ(host.configure(MakeFloat32Format(44100, 1), ramp), noErr);
    ASSERT_EQ(link(host.unit(), recorder), noErr);
    ASSERT_EQ(host.renderFrames(2000, 512), noErr);
    ASSERT_EQ(host.reset(), noErr);
    UInt64 restart = host.framesRendered();
    ASSERT_EQ(host.renderFrames(3207, 333), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    // The count alone proves little: 2000 + 3207 = 5207 frames would also complete exactly one
    // block if the reset had kept the first part. The first sample decides, since that block would
    // begin with ramp(0, 0).
    EXPECT_TRUE(sameBits(recorder.block(0)[0], ramp(0, restart)));
    // The link survives resets.
    uint64_t context = 0;
    UInt32 size = 8;
    ASSERT_EQ(AudioUnitGetProperty(host.unit(), kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &context,
                                   &size),
              noErr);
    // The property carries the recorder's address as a 64-bit integer, hence the size of 8.
    EXPECT_EQ(context, reinterpret_cast<uint64_t>(&recorder));
}

TEST_F(LifecycleTest, UninitializeKeepsTheLinkAndTheCaptureState) {
    ASSERT_EQ(host.configure(MakeFloat32Format(44100, 1), ramp), noErr);
    ASSERT_EQ(link(host.unit(), recorder), noErr);
    ASSERT_EQ(host.renderFrames(1000, 500), noErr);
    ASSERT_EQ(AudioUnitUninitialize(host.unit()), noErr);
    ASSERT_EQ(AudioUnitInitialize(host.unit()), noErr);
    // 1000 + 2207 = 3207, so a block is complete only if the frames from before uninitializing
    // were kept; 2207 alone would give none. Its first sample must then be that of frame 0.
    ASSERT_EQ(host.renderFrames(2207, 500), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    EXPECT_TRUE(sameBits(recorder.block(0)[0], ramp(0, 0)));
}

}  // namespace
}  // namespace lumo::test
