// The render path allocates nothing once the unit is initialized, even when the
// slice size changes between calls. Counts every malloc in the process (operator
// new and the runtime's exception objects take it), the unit's shared object
// included, while only rendering runs.
#include "CaptureLink.h"
#include "CountedMalloc.h"
#include "HostedUnit.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include <cstring>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>


namespace lumo::test {
namespace {

// Drives a tuner unit through AudioUnitRender with gCounting switched on and then looks at
// gAllocations. Opening the unit, setting formats and callbacks, and initializing all come before
// the switch in the two render tests, because those steps may allocate. One test renders float
// audio in changing slices with a capture link installed, and one renders in a sample format that
// is refused. The last test counts while a unit is built, which shows that a zero from the others
// means something.
constexpr UInt32 kChannels = 2;
constexpr UInt32 kMaxFrames = 4096;
// Static storage, so the audio buffers need no allocation of their own.
Float32 gInput[kChannels][kMaxFrames];
Float32 gOutput[kChannels][kMaxFrames];
UInt64 gBlocks = 0;

// Runs inside the counted stretch, so it only copies. It relies on at most kChannels buffers and
// kMaxFrames frames; the largest slice below is exactly 4096.
OSStatus supply(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames, AudioBufferList* io) {
    for (UInt32 c = 0; c < io->mNumberBuffers; ++c)
        std::memcpy(io->mBuffers[c].mData, gInput[c], frames * sizeof(Float32));
    return noErr;
}

// Also runs while counting, so it keeps no copy of the block, as BlockRecorder would.
void countBlock(void*, const Float32*, UInt32) { ++gBlocks; }

TEST(RenderAllocation, SteadyStateRenderingAllocatesNothing) {
    // Channel 0 runs from 0 to 1.00 and channel 1 from -1.00 to 0, repeating every 101 frames.
    for (UInt32 c = 0; c < kChannels; ++c)
        for (UInt32 i = 0; i < kMaxFrames; ++i) gInput[c][i] = Float32(i % 101) * 0.01f - Float32(c);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(tunerComponent(), &unit), noErr);
    AudioStreamBasicDescription f = MakeFloat32Format(44100, kChannels);
    for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, s, 0, &f, sizeof f), noErr);
    AURenderCallbackStruct input{supply, nullptr};
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &input,
                                   sizeof input),
              noErr);
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    // The context must be non-null, or Deliver would skip the callback even though countBlock
    // ignores it.
    ASSERT_EQ(setCaptureLink(unit, countBlock, &gBlocks), noErr);

    // AudioBufferList declares a single buffer, so a list for two channels is laid out in raw
    // bytes of the right size and alignment.
    alignas(AudioBufferList) unsigned char listBytes[AudioBufferListSize(kChannels)];
    auto* list = reinterpret_cast<AudioBufferList*>(listBytes);
    AudioTimeStamp time{};
    // Sizes grow and shrink between calls, down to a single frame. One round is 7765 frames, so 50
    // rounds make 388250.
    const UInt32 slices[] = {512, 256, 1, 4096, 333, 512, 2048, 7};
    gCounting.store(true, std::memory_order_relaxed);
    for (int round = 0; round < 50; ++round)
        for (UInt32 n : slices) {
            // The list is filled in again for each call, since a render may change it and the byte
            // size must match the slice: 333 frames are 1332 bytes.
            list->mNumberBuffers = kChannels;
            for (UInt32 c = 0; c < kChannels; ++c) list->mBuffers[c] = {1, UInt32(n * sizeof(Float32)), gOutput[c]};
            AudioUnitRenderActionFlags flags = 0;
            ASSERT_EQ(AudioUnitRender(unit, &flags, &time, 0, n, list), noErr);
        }
    // Switched off before the checks, so that googletest's own allocations are not counted.
    gCounting.store(false, std::memory_order_relaxed);
    EXPECT_EQ(gAllocations.load(), 0);
    // Without a delivered block, the zero above would say nothing about the capture path.
    EXPECT_GT(gBlocks, 0u);
    ASSERT_EQ(setCaptureLink(unit, nullptr, nullptr), noErr);
    AudioComponentInstanceDispose(unit);
}

// A format the kernels do not process fails every call with a status, which
// costs no allocation either (an exception would).
TEST(RenderAllocation, RefusedSampleFormatsFailWithoutAllocating) {
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(tunerComponent(), &unit), noErr);
    AudioStreamBasicDescription f = MakeInt16Format(44100, kChannels);
    for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, s, 0, &f, sizeof f), noErr);
    AURenderCallbackStruct input{[](void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                                    AudioBufferList* io) -> OSStatus {
                                     // Clears by byte size, so it holds for any sample width.
                                     for (UInt32 c = 0; c < io->mNumberBuffers; ++c)
                                         std::memset(io->mBuffers[c].mData, 0, io->mBuffers[c].mDataByteSize);
                                     return noErr;
                                 },
                                 nullptr};
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &input,
                                   sizeof input),
              noErr);
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    alignas(AudioBufferList) unsigned char listBytes[AudioBufferListSize(kChannels)];
    auto* list = reinterpret_cast<AudioBufferList*>(listBytes);
    AudioTimeStamp time{};
    // Drops whatever was counted before this point.
    gAllocations.store(0);
    gCounting.store(true, std::memory_order_relaxed);
    for (int round = 0; round < 20; ++round) {
        list->mNumberBuffers = kChannels;
        // 512 samples of 2 bytes are 1024 bytes, well within a Float32 row of gOutput.
        for (UInt32 c = 0; c < kChannels; ++c) list->mBuffers[c] = {1, UInt32(512 * sizeof(SInt16)), gOutput[c]};
        AudioUnitRenderActionFlags flags = 0;
        ASSERT_EQ(AudioUnitRender(unit, &flags, &time, 0, 512, list), kAudio_UnimplementedError);
    }
    gCounting.store(false, std::memory_order_relaxed);
    EXPECT_EQ(gAllocations.load(), 0);
    AudioComponentInstanceDispose(unit);
}

// The counter sees what the unit's shared object allocates: building a unit does.
TEST(RenderAllocation, CounterSeesTheUnitsAllocations) {
    // Looked up once before counting, so that work done only on the first lookup cannot be what
    // makes the count positive.
    tunerComponent();
    gAllocations.store(0);
    gCounting.store(true, std::memory_order_relaxed);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(tunerComponent(), &unit), noErr);
    gCounting.store(false, std::memory_order_relaxed);
    // Only more than zero is asked for, as the exact number may change with the unit or the
    // library.
    EXPECT_GT(gAllocations.load(), 0);
    AudioComponentInstanceDispose(unit);
}

}  // namespace
}  // namespace lumo::test
