// Capture blocks as the panel receives them: lengths, positions, averages.
#include "CaptureLink.h"
#include "FloatBits.h"
#include "HostedUnit.h"
#include "NamedCase.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>

namespace lumo::test {
namespace {

// Mono ramp whose value names its frame, so a block shows where it came from.
Float32 ramp(UInt32, UInt64 frame) { return Float32(frame) * 0.5f; }

// Fixture of one hosted tuner and one recorder. A test calls start() once, renders, then checks
// what the recorder holds; sample values can be matched to frames because the signals are
// functions of the frame number.
class CaptureTest : public ::testing::Test {
protected:
    HostedUnit host{tunerComponent(), Entry::Factory};
    BlockRecorder recorder;

    // A fatal failure here makes gtest skip the test body, so no test renders on a unit that did
    // not open.
    void SetUp() override { ASSERT_EQ(host.openStatus(), noErr); }

    // Configures and initializes first, then links the recorder, so blocks count from frame 0 of
    // the signal. An ASSERT that fails in here ends this helper only; the test body still runs on.
    void start(double rate, UInt32 channels, Signal signal, bool interleaved = false,
               HostedUnit::AfterInitialize after = HostedUnit::AfterInitialize::Reset) {
        ASSERT_EQ(host.configure(MakeFloat32Format(rate, channels, interleaved), std::move(signal), after), noErr);
        ASSERT_EQ(link(host.unit(), recorder), noErr);
    }

    // The count goes up before the render because blocks are delivered inside it: a block then
    // carries the 1-based number of the call that completed it. Calls made straight on `host`
    // leave the count as it is.
    OSStatus renderCall(UInt32 frames) {
        ++recorder.renderCall;
        return host.render(frames);
    }

    // Checks every sample of the block against ramp() from `frame` on, so it fits only tests that
    // play ramp. Two channels work as well: ramp ignores the channel, and (v + v) / 2 is v again.
    // The block's length is not compared with anything here.
    void expectBlockStartsAt(size_t block, UInt64 frame) {
        ASSERT_LT(block, recorder.blockCount());
        const auto& b = recorder.block(block);
        for (size_t i = 0; i < b.size(); ++i)
            ASSERT_TRUE(sameBits(b[i], ramp(0, frame + i))) << "block " << block << " sample " << i;
    }
};

// A sample rate and the block length in frames expected for it.
struct LengthCase {
    double rate;
    UInt32 length;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.rate << " Hz"; }

class CaptureLengthTest : public CaptureTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CaptureLengthTest, BlockLengthFollowsTheRateAtReset) {
    const LengthCase c = GetParam();
    start(c.rate, 1, ramp);
    // One frame short of a block must deliver nothing, and the single frame after it must complete
    // the block. For length 1 this renders no frames at all.
    ASSERT_EQ(host.renderFrames(c.length - 1, 512), noErr);
    EXPECT_EQ(recorder.blockCount(), 0u);
    ASSERT_EQ(host.render(1), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    EXPECT_EQ(recorder.block(0).size(), c.length);
    expectBlockStartsAt(0, 0);
}

// A unit made at the default rate and initialized at another, by a host that
// renders without a reset, cuts its blocks for the rate it was initialized at
// and says so in its block-length property.
TEST_P(CaptureLengthTest, BlockLengthFollowsTheRateAtInitializationWithoutReset) {
    const LengthCase c = GetParam();
    // No reset follows the initialization, so only the initialization can have set the length for
    // this rate.
    start(c.rate, 2, ramp, false, HostedUnit::AfterInitialize::Nothing);
    UInt32 named = 0, size = sizeof named;
    ASSERT_EQ(AudioUnitGetProperty(host.unit(), kTunerUnitProperty_CaptureBlockLength, kAudioUnitScope_Global, 0,
                                   &named, &size),
              noErr);
    EXPECT_EQ(named, c.length);
    // One frame short of two blocks: the first must be out and the second still waiting. At 44100
    // Hz that is 6413 frames.
    ASSERT_EQ(host.renderFrames(2 * UInt64(c.length) - 1, 512), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    EXPECT_EQ(recorder.block(0).size(), c.length);
    ASSERT_EQ(host.render(1), noErr);
    ASSERT_EQ(recorder.blockCount(), 2u);
    expectBlockStartsAt(1, c.length);
}

// Each length is the rate divided by 13.75, rounded down: 48000 / 13.75 = 3490.9 gives 3490. 13750
// and 13.75 divide evenly, and 13.75 gives the shortest block, a single frame.
INSTANTIATE_TEST_SUITE_P(Rates, CaptureLengthTest,
                         ::testing::Values(LengthCase{8000, 581}, LengthCase{11025, 801}, LengthCase{13750, 1000},
                                           LengthCase{22050, 1603}, LengthCase{32000, 2327},
                                           LengthCase{44100, 3207}, LengthCase{48000, 3490},
                                           LengthCase{88200, 6414}, LengthCase{96000, 6981},
                                           LengthCase{176400, 12829}, LengthCase{192000, 13963},
                                           LengthCase{13.75, 1}),
                         [](const auto& info) {
                             // Named in hundredths of a hertz, since gtest allows no dot in a test
                             // name: 13.75 becomes Hz1375c, and 13750 becomes Hz1375000c.
                             return "Hz" + std::to_string(UInt64(info.param.rate * 100)) + "c";
                         });

TEST_F(CaptureTest, FirstBlockCompletesAtFrame135OfTheSeventhSlice) {
    start(44100, 1, ramp);
    // Six calls hold 3072 frames, 135 short of 3207, so the seventh call has to deliver the block.
    for (int call = 0; call < 7; ++call) ASSERT_EQ(renderCall(512), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    EXPECT_EQ(recorder.renderCallOfBlock[0], 7u);
    expectBlockStartsAt(0, 0);
    // Its last sample is the 135th frame of the 7th call.
    EXPECT_TRUE(sameBits(recorder.block(0).back(), ramp(0, 6 * 512 + 134)));
    // The other 377 frames of that call began the second block.
    ASSERT_EQ(host.renderFrames(3207 - 377 - 1, 512), noErr);
    EXPECT_EQ(recorder.blockCount(), 1u);
    ASSERT_EQ(host.render(1), noErr);
    ASSERT_EQ(recorder.blockCount(), 2u);
    expectBlockStartsAt(1, 3207);
}

TEST_F(CaptureTest, OneLargeSliceDeliversTwoBlocksAndKeepsTheRest) {
    // The slice limit is raised ahead of start(), which initializes the unit, so that 8000 frames
    // fit in one call.
    ASSERT_EQ(host.setMaxFrames(8192), noErr);
    start(44100, 1, ramp);
    ASSERT_EQ(renderCall(8000), noErr);
    // 8000 frames are 2 * 3207 + 1586, so both blocks come out of the same call.
    ASSERT_EQ(recorder.blockCount(), 2u);
    EXPECT_EQ(recorder.renderCallOfBlock[1], 1u);
    expectBlockStartsAt(0, 0);
    expectBlockStartsAt(1, 3207);
    // 1586 frames are waiting: 1621 more complete the third block.
    ASSERT_EQ(host.render(1620), noErr);
    EXPECT_EQ(recorder.blockCount(), 2u);
    ASSERT_EQ(host.render(1), noErr);
    ASSERT_EQ(recorder.blockCount(), 3u);
    expectBlockStartsAt(2, 6414);
}

// Left and right differ everywhere, so a stale or unzeroed mix shows.
Float32 left(UInt64 frame) { return Float32(frame % 977) * 0.001f - 0.3f; }
// Repeats every 1013 frames against 977 for left. Neither divides 3207, so a block cut at the
// wrong place does not match its expected samples.
Float32 right(UInt64 frame) { return Float32((frame * 7) % 1013) * -0.0007f + 0.2f; }

TEST_F(CaptureTest, SliceSizeChangeKeepsStereoAveragesExact) {
    start(44100, 2, [](UInt32 c, UInt64 f) { return c == 0 ? left(f) : right(f); });
    // 8990 frames in all. The first block ends inside the slice of 4096 and the second inside the
    // 512 after 333, so both are pieced together from slices of different sizes.
    const UInt32 slices[] = {512, 512, 256, 256, 256, 1, 4096, 333, 512, 256, 1000, 1000};
    for (UInt32 n : slices) ASSERT_EQ(host.render(n), noErr);
    ASSERT_GE(recorder.blockCount(), 2u);
    for (size_t b = 0; b < recorder.blockCount(); ++b)
        for (size_t i = 0; i < 3207; ++i) {
            // Blocks follow each other without gap or overlap, so sample i of block b is frame b *
            // 3207 + i.
            UInt64 f = b * 3207 + i;
            Float32 expected = (right(f) + left(f)) / 2.0f;
            ASSERT_TRUE(sameBits(recorder.block(b)[i], expected)) << "block " << b << " sample " << i;
        }
}

// Means that floats hold exactly. For 1 and -1 the mean must be +0: the bitwise comparison would
// reject -0.
struct StereoCase {
    Float32 left, right, mean;
};
void PrintTo(const StereoCase& c, std::ostream* os) { *os << c.left << " and " << c.right; }

class StereoMeanTest : public CaptureTest, public ::testing::WithParamInterface<std::tuple<StereoCase, bool>> {};

TEST_P(StereoMeanTest, EveryBlockSampleIsTheChannelMean) {
    auto [c, interleaved] = GetParam();
    start(44100, 2, [c = c](UInt32 ch, UInt64) { return ch == 0 ? c.left : c.right; }, interleaved);
    ASSERT_EQ(host.renderFrames(3207 * 2, 512), noErr);
    ASSERT_EQ(recorder.blockCount(), 2u);
    for (Float32 v : recorder.samples) ASSERT_TRUE(sameBits(v, c.mean)) << v;
}

INSTANTIATE_TEST_SUITE_P(Channels, StereoMeanTest,
                         ::testing::Combine(::testing::Values(StereoCase{1.0f, -1.0f, 0.0f},
                                                              StereoCase{0.5f, 0.25f, 0.375f}),
                                            ::testing::Bool()));

// Values where a mean taken another way (zero-filled, reordered, scaled by a
// rounded reciprocal) would differ in some bit: signed zeros, subnormals, sums
// that overflow, NaN, and a factor of three.
Float32 awkward(UInt32 channel, UInt64 frame) {
    // In each channel one frame in 13 takes a special value, and the channel term shifts which
    // frame that is. At frame 0, k is 0 for channel 0, which gives -0.
    static const Float32 special[] = {-0.0f, std::numeric_limits<Float32>::denorm_min(), 1.0e-38f,
                                      std::numeric_limits<Float32>::infinity(), -3.4e38f, 3.4e38f,
                                      std::numeric_limits<Float32>::quiet_NaN()};
    const UInt64 k = frame * 2654435761u + channel * 40503u;
    if (k % 13 == 0) return special[(k / 13) % std::size(special)];
    // The step depends on the channel, 3 for channel 0 and 4 for channel 1, so swapped or repeated
    // channels show. Values run from -1.5 to about 1.62.
    return Float32((frame * (channel + 3)) % 1009) * 0.0031f - 1.5f;
}

using MeanCase = BufferLayout;

class ChannelMeanTest : public CaptureTest, public ::testing::WithParamInterface<MeanCase> {};

// The block is the channels summed in order onto zero, divided by their count.
TEST_P(ChannelMeanTest, EveryBlockSampleIsTheMeanInChannelOrder) {
    const MeanCase c = GetParam();
    start(44100, c.channels, awkward, c.interleaved);
    // 13985 frames, enough for four blocks of 3207 with 1157 left over.
    const UInt32 slices[] = {1, 511, 4096, 3, 3207, 64, 2000, 4096, 7};
    for (UInt32 n : slices) ASSERT_EQ(host.render(n, c.output), noErr);
    ASSERT_GE(recorder.blockCount(), 4u);
    for (size_t f = 0; f < recorder.samples.size(); ++f) {
        // Adding zero matters for a lone -0: in mono, frame 0 is -0 + 0 = +0, and the block must
        // hold +0 too.
        Float32 sum = awkward(0, f) + 0.0f;
        for (UInt32 ch = 1; ch < c.channels; ++ch) sum = awkward(ch, f) + sum;
        // Dividing, not multiplying by a rounded reciprocal, is part of the expected result for
        // three and six channels. The comparison is by bits, so even a NaN must match exactly.
        ASSERT_TRUE(sameBits(recorder.samples[f], sum / Float32(c.channels))) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChannelMeanTest,
    ::testing::Values(MeanCase{"Mono", 1, false, HostedUnit::Output::HostBuffers},
                      MeanCase{"MonoInPlace", 1, false, HostedUnit::Output::InputInPlace},
                      MeanCase{"Stereo", 2, false, HostedUnit::Output::HostBuffers},
                      MeanCase{"StereoUnitBuffers", 2, false, HostedUnit::Output::UnitBuffers},
                      MeanCase{"Three", 3, false, HostedUnit::Output::HostBuffers},
                      MeanCase{"ThreeInterleaved", 3, true, HostedUnit::Output::HostBuffers},
                      MeanCase{"FourInPlace", 4, false, HostedUnit::Output::InputInPlace},
                      MeanCase{"SixInterleaved", 6, true, HostedUnit::Output::UnitBuffers}),
    CaseName());

TEST_F(CaptureTest, InterleavedBlocksEqualSeparateBuffers) {
    Signal signal = [](UInt32 c, UInt64 f) { return c == 0 ? left(f) : right(f); };
    HostedUnit separate{tunerComponent(), Entry::Factory};
    BlockRecorder separateBlocks;
    ASSERT_EQ(separate.configure(MakeFloat32Format(44100, 2, false), signal), noErr);
    ASSERT_EQ(link(separate.unit(), separateBlocks), noErr);
    start(44100, 2, signal, true);
    const UInt32 slices[] = {100, 512, 4096, 7, 3000};
    // Both units get the same slices in step. The 7715 frames complete two blocks, the first
    // inside the slice of 4096 and the second inside the last.
    for (UInt32 n : slices) {
        ASSERT_EQ(host.render(n), noErr);
        ASSERT_EQ(separate.render(n), noErr);
    }
    ASSERT_EQ(recorder.blockCount(), 2u);
    EXPECT_EQ(recorder.lengths, separateBlocks.lengths);
    // Compares by value, which is enough here because the signal has no NaN.
    EXPECT_EQ(recorder.samples, separateBlocks.samples);
}

TEST_F(CaptureTest, CallbackWithoutContextDropsBlocksButKeepsCounting) {
    start(44100, 1, ramp);
    CaptureCallback callback = &BlockRecorder::callback;
    void* none = nullptr;
    // Replaces the link that start() made: the callback stays, its context goes.
    ASSERT_EQ(setCaptureLink(host.unit(), callback, none), noErr);
    ASSERT_EQ(host.renderFrames(3207 * 2 + 100, 512), noErr);
    EXPECT_EQ(recorder.blockCount(), 0u);
    ASSERT_EQ(link(host.unit(), recorder), noErr);
    // 6514 frames have passed: two blocks dropped and 100 frames of the third. 3107 more complete
    // it, and it starts at 6414, so the frames rendered before the new link are in it.
    ASSERT_EQ(host.renderFrames(3107, 512), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    expectBlockStartsAt(0, 6414);
}

TEST_F(CaptureTest, ContextWithoutCallbackDeliversNothing) {
    start(44100, 1, ramp);
    // The reverse case: a valid context alone must not cause a delivery, even over three blocks'
    // worth of frames.
    ASSERT_EQ(setCaptureLink(host.unit(), nullptr, &recorder), noErr);
    ASSERT_EQ(host.renderFrames(3207 * 3, 512), noErr);
    EXPECT_EQ(recorder.blockCount(), 0u);
}

TEST_F(CaptureTest, ResetAfterRateChangeDiscardsThePartialBlock) {
    start(44100, 1, ramp);
    ASSERT_EQ(host.renderFrames(1600, 512), noErr);
    ASSERT_EQ(host.setSampleRate(48000), noErr);
    // Until the reset, the length stays as it was.
    ASSERT_EQ(host.renderFrames(3207 - 1600, 512), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    EXPECT_EQ(recorder.block(0).size(), 3207u);
    // These 1000 frames start a block that the reset must throw away.
    ASSERT_EQ(host.renderFrames(1000, 512), noErr);
    ASSERT_EQ(host.reset(), noErr);
    // The signal's frame count runs on through the reset, so the next block must start at 3207 +
    // 1000 = 4207.
    UInt64 restart = host.framesRendered();
    // One frame short of 3490, the length for 48000 Hz. Had the 1000 frames been kept, a block
    // would have come after 2490.
    ASSERT_EQ(host.renderFrames(3489, 512), noErr);
    EXPECT_EQ(recorder.blockCount(), 1u);
    ASSERT_EQ(host.render(1), noErr);
    ASSERT_EQ(recorder.blockCount(), 2u);
    EXPECT_EQ(recorder.block(1).size(), 3490u);
    expectBlockStartsAt(1, restart);
}

TEST_F(CaptureTest, MonoUnitHasOneKernelWhichFlushesTheMix) {
    start(44100, 1, ramp);
    // A single slice of exactly one block: its last frame completes the block, which must arrive
    // before the call returns, with no further channel or slice to push it out.
    ASSERT_EQ(host.renderFrames(3207, 3207), noErr);
    ASSERT_EQ(recorder.blockCount(), 1u);
    expectBlockStartsAt(0, 0);
}

}  // namespace
}  // namespace lumo::test
