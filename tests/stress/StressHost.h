// What the stress tests share: the tuner from the build folder, a recorder of
// capture blocks, and the mono mix computed here, independently of the unit,
// from the input a host handed it.
#pragma once

#include "HostedUnit.h"
#include "TunerUnitProperties.h"

#include <cstring>
#include <vector>

namespace lumo::stress {

AudioComponent tunerComponent();

// Every block the unit delivers, concatenated; runs on the rendering thread.
struct BlockStream {
    std::vector<Float32> samples;
    std::vector<UInt32> lengths;
    static void callback(void* context, const Float32* block, UInt32 frames) {
        auto* self = static_cast<BlockStream*>(context);
        self->samples.insert(self->samples.end(), block, block + frames);
        self->lengths.push_back(frames);
    }
};

OSStatus link(AudioUnit unit, CaptureCallback callback, void* context);
inline OSStatus link(AudioUnit unit, BlockStream& stream) { return link(unit, &BlockStream::callback, &stream); }

// Appends the mean of the channels of the last rendered input, frame by frame:
// channel 0 first, summed in float onto 0, divided by the channel count.
void appendMonoMix(const test::HostedUnit& hosted, const AudioStreamBasicDescription& format, UInt32 frames,
                   std::vector<Float32>& mix);

// Same bits, or both NaN (a NaN's payload is the hardware's business).
inline bool sameSample(Float32 a, Float32 b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

}  // namespace lumo::stress
