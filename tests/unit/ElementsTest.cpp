// The kit's elements as the unit is built, and input pulled from another unit.
#include "CaptureLink.h"
#include "HostedUnit.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include <cstring>
#include <gtest/gtest.h>

namespace lumo::test {
namespace {

// Checks what a host reads from a freshly made unit, then feeds one unit's output into another's
// input. The first test only reads properties, through this helper, before anything is configured
// or initialized. The second sets the formats, joins the two units, initializes the sink and
// renders from it, in that order. Rendering the sink pulls the source, whose recorded input is the
// reference for the sink's output. The helper passes the size of the receiving variable, so T must
// be the property's own type.
template <class T>
OSStatus get(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, T& out, AudioUnitElement element = 0) {
    UInt32 size = sizeof out;
    return AudioUnitGetProperty(unit, id, scope, element, &out, &size);
}

TEST(Elements, NewUnitHasStereoFloatAt44100OnBothSides) {
    HostedUnit host{tunerComponent(), Entry::Factory};
    const AudioStreamBasicDescription expected = MakeFloat32Format(44100, 2, false);
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        AudioStreamBasicDescription f{};
        ASSERT_EQ(get(host.unit(), kAudioUnitProperty_StreamFormat, scope, f), noErr);
        // The structure has no padding, so comparing its bytes checks every field at once, the
        // reserved one too.
        EXPECT_EQ(0, std::memcmp(&f, &expected, sizeof f)) << scope;
        UInt32 count = 0;
        ASSERT_EQ(get(host.unit(), kAudioUnitProperty_ElementCount, scope, count), noErr);
        EXPECT_EQ(count, 1u);
    }
    AudioStreamBasicDescription f{};
    EXPECT_EQ(get(host.unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, f, 1),
              kAudioUnitErr_InvalidElement);
    Float64 rate = 0;
    ASSERT_EQ(get(host.unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, rate), noErr);
    EXPECT_EQ(rate, 44100.0);
    // By Audio Unit convention -1 in and -1 out means that any channel count will do as long as
    // both sides have the same.
    AUChannelInfo channels{};
    ASSERT_EQ(get(host.unit(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, channels), noErr);
    EXPECT_EQ(channels.inChannels, -1);
    EXPECT_EQ(channels.outChannels, -1);
    UInt32 maxFrames = 0;
    ASSERT_EQ(get(host.unit(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, maxFrames), noErr);
    EXPECT_GE(maxFrames, 4096u);
}

TEST(Elements, InputCanBePulledFromAConnectedUnit) {
    // The cast to int comes before the subtraction, since unsigned values below 150 would wrap.
    // Dividing by 128 is exact: frame 0 of channel 0 gives -150 / 128 = -1.171875, beyond full
    // scale, so clipping would show as well.
    auto signal = [](UInt32 c, UInt64 f) { return Float32(int((f * 13 + c * 5) % 300) - 150) / 128.0f; };
    HostedUnit source{tunerComponent(), Entry::Factory};
    ASSERT_EQ(source.configure(MakeFloat32Format(48000, 2), signal), noErr);
    HostedUnit sink{tunerComponent(), Entry::Legacy};
    ASSERT_EQ(sink.setFormat(kAudioUnitScope_Input, MakeFloat32Format(48000, 2)), noErr);
    ASSERT_EQ(sink.setFormat(kAudioUnitScope_Output, MakeFloat32Format(48000, 2)), noErr);
    // The last field names the sink's input bus. Bus 1 is refused even though the call itself
    // addresses element 0.
    AudioUnitConnection wrongBus{source.unit(), 0, 1};
    EXPECT_EQ(AudioUnitSetProperty(sink.unit(), kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, &wrongBus,
                                   sizeof wrongBus),
              kAudioUnitErr_InvalidPropertyValue);
    // A unit joined to itself would have to pull its own output to render.
    AudioUnitConnection itself{sink.unit(), 0, 0};
    EXPECT_EQ(AudioUnitSetProperty(sink.unit(), kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, &itself,
                                   sizeof itself),
              kAudioUnitErr_InvalidPropertyValue);
    AudioUnitConnection connection{source.unit(), 0, 0};
    ASSERT_EQ(AudioUnitSetProperty(sink.unit(), kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0,
                                   &connection, sizeof connection),
              noErr);
    ASSERT_EQ(AudioUnitInitialize(sink.unit()), noErr);
    BlockRecorder blocks;
    ASSERT_EQ(link(sink.unit(), blocks), noErr);
    for (UInt32 n : {512u, 3u, 4096u, 700u}) {
        ASSERT_EQ(sink.render(n), noErr);
        // What the source's callback produced for these frames came out of the sink.
        ASSERT_EQ(sink.output().size(), source.input().size());
        EXPECT_EQ(0, std::memcmp(sink.output().data(), source.input().data(), source.input().size())) << n;
    }
    // The four slices make 5311 frames, enough at 48000 for one block but not for a second.
    EXPECT_EQ(blocks.blockCount(), 1u);
}

}  // namespace
}  // namespace lumo::test
