#pragma once
// The tuner component from the build folder, and a recorder for its capture blocks.
#include "HostedUnit.h"
#include "TunerUnitProperties.h"
#include <cstring>
#include <vector>

namespace lumo::test {

inline AudioComponent tunerComponent() {
    return findComponent(LUMO_COMPONENT_PATH,
                         AudioComponentDescription{kTunerUnitType, kTunerUnitSubType, kTunerUnitManufacturer, 0, 0});
}

// Keeps a copy of every block; runs on the thread that renders (the test's).
struct BlockRecorder {
    std::vector<std::vector<Float32>> blocks;
    std::vector<UInt64> renderCallOfBlock;  // which render call (1-based) delivered each block
    UInt64 renderCall = 0;

    static void callback(void* context, const Float32* samples, UInt32 frames) {
        auto* self = static_cast<BlockRecorder*>(context);
        self->blocks.emplace_back(samples, samples + frames);
        self->renderCallOfBlock.push_back(self->renderCall);
    }
};

inline OSStatus setLink(AudioUnit unit, CaptureCallback callback, void* context) {
    if (OSStatus err = AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0,
                                            &callback, 8))
        return err;
    return AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &context, 8);
}

inline OSStatus link(AudioUnit unit, BlockRecorder& recorder) {
    return setLink(unit, &BlockRecorder::callback, &recorder);
}

inline bool sameBits(Float32 a, Float32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace lumo::test
