// The audio leaves the unit exactly as it came in, whatever the layout, the
// buffer ownership and the slice sizes.
#include "CaptureLink.h"
#include "HostedUnit.h"
#include "NamedCase.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include <cstring>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace lumo::test {
namespace {

// Values that a sloppy copy or an arithmetic pass would change.
Float32 awkward(UInt32 channel, UInt64 frame) {
    static const Float32 special[] = {-0.0f, std::numeric_limits<Float32>::denorm_min(), 1.0e-38f,
                                      std::numeric_limits<Float32>::infinity(), -3.4e38f,
                                      std::numeric_limits<Float32>::quiet_NaN()};
    // The multiplier leaves remainder 12 modulo 97, so one frame in 97 of a channel gets a special
    // value. On channel 0, frame 0 gives entry 0 (-0.0f) and frame 97 gives entry 1, the denormal.
    // Channel 1 first hits at frame 44, so swapped channels show up as well.
    UInt64 k = frame * 2654435761u + channel * 40503u;
    if (k % 97 == 0) return special[(k / 97) % 6];
    // The channel term keeps channels apart even where the sines meet: at frame 0 channel 1 yields
    // 1.0e-7f rather than zero.
    return Float32(std::sin(double(frame) * 0.01 * (channel + 1))) * 0.9f + Float32(channel) * 1.0e-7f;
}

using Layout = BufferLayout;

// Six channels is the one count here that is not a power of two, so the capture mean is divided by
// 6 instead of multiplied by a reciprocal.
const Layout kLayouts[] = {
    {"Mono", 1, false, HostedUnit::Output::HostBuffers},
    {"Stereo", 2, false, HostedUnit::Output::HostBuffers},
    {"Interleaved", 2, true, HostedUnit::Output::HostBuffers},
    {"InterleavedSix", 6, true, HostedUnit::Output::HostBuffers},
    {"InPlaceUnitBuffers", 2, false, HostedUnit::Output::UnitBuffers},
    {"InPlaceInterleavedUnitBuffers", 2, true, HostedUnit::Output::UnitBuffers},
    {"InPlaceHostBuffers", 2, false, HostedUnit::Output::InputInPlace},
    {"InPlaceMonoHostBuffers", 1, false, HostedUnit::Output::InputInPlace},
};

// Sizes across every boundary: 1, the maximum, odd sizes, growing and shrinking.
const UInt32 kSlices[] = {1, 2, 3, 511, 512, 513, 4096, 1, 1000, 333, 4095, 7, 2048, 4096, 17, 256, 3207, 3208};

class PassThroughTest : public ::testing::TestWithParam<Layout> {};

// One host renders the whole slice list, so the fill position of the capture block carries over
// from one slice size to the next.
TEST_P(PassThroughTest, OutputEqualsInputBitForBit) {
    const Layout layout = GetParam();
    HostedUnit host{tunerComponent(), Entry::Factory};
    ASSERT_EQ(host.openStatus(), noErr);
    ASSERT_EQ(host.configure(MakeFloat32Format(48000, layout.channels, layout.interleaved), awkward), noErr);
    BlockRecorder recorder;
    ASSERT_EQ(link(host.unit(), recorder), noErr);
    for (UInt32 frames : kSlices) {
        ASSERT_EQ(host.render(frames, layout.output), noErr) << frames;
        // Equal sizes are asserted first because the comparison below reads input().size() bytes
        // from both buffers.
        ASSERT_EQ(host.output().size(), host.input().size());
        // Bytes are compared, not floats: a NaN never equals itself, and -0.0f equals 0.0f
        // although the bits differ.
        ASSERT_EQ(0, std::memcmp(host.output().data(), host.input().data(), host.input().size()))
            << layout.name << ", slice of " << frames;
    }
    // The slices add up to 23906 frames, expected to fill at least one block; without a block the
    // copy would have been tested with capture idle.
    EXPECT_NE(recorder.blockCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PassThroughTest, ::testing::ValuesIn(kLayouts), CaseName());

TEST(InPlaceProcessing, UnitBuffersShareTheInputWhenInPlaceIsOn) {
    for (UInt32 inPlace : {1u, 0u}) {
        HostedUnit host{tunerComponent(), Entry::Factory};
        ASSERT_EQ(AudioUnitSetProperty(host.unit(), kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0,
                                       &inPlace, sizeof inPlace),
                  noErr);
        ASSERT_EQ(host.configure(MakeFloat32Format(44100, 2), awkward), noErr);
        ASSERT_EQ(host.render(300, HostedUnit::Output::UnitBuffers), noErr);
        // Kept from the first render so that the second can be checked for the same addresses.
        const auto first = host.outputPointers();
        ASSERT_EQ(host.render(300, HostedUnit::Output::UnitBuffers), noErr);
        EXPECT_EQ(0, std::memcmp(host.output().data(), host.input().data(), host.input().size()));
        // The unit's own buffers are reused call after call: nothing is allocated.
        EXPECT_EQ(first, host.outputPointers());
        // With equal pointers CaptureAccumulator::Process has nothing to copy; with the property
        // off the addresses must differ while the bytes still match.
        if (inPlace) EXPECT_EQ(host.outputPointers(), host.inputPointers());
        else EXPECT_NE(host.outputPointers(), host.inputPointers());
        // Starts at 7, neither tested value, so a getter that writes nothing fails in both rounds.
        UInt32 read = 7, size = sizeof read;
        ASSERT_EQ(AudioUnitGetProperty(host.unit(), kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0,
                                       &read, &size),
                  noErr);
        EXPECT_EQ(read, inPlace);
    }
}

}  // namespace
}  // namespace lumo::test
