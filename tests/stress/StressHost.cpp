/*
 * Brings a recorded tuner up in a fixed order and works out the expected mono mix from the host's
 * own copy of the input.
 */
#include "StressHost.h"

namespace lumo::stress {

OSStatus RecordedTuner::start(const AudioStreamBasicDescription& format, test::Signal signal, UInt32 maxFrames) {
    if (maxFrames != 0)
        if (OSStatus err = hosted.setMaxFrames(maxFrames)) return err;
    if (OSStatus err = hosted.configure(format, std::move(signal))) return err;
    return link(hosted.unit(), blocks);
}

void appendMonoMix(const test::HostedUnit& hosted, const AudioStreamBasicDescription& format, UInt32 frames,
                   std::vector<Float32>& mix) {
    const UInt32 channels = format.mChannelsPerFrame;
    const bool interleaved = !(format.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
    const auto* input = reinterpret_cast<const Float32*>(hosted.input().data());
    for (UInt32 i = 0; i < frames; ++i) {
        Float32 sum = 0.0f;
        // Planar input puts channels one after another, so frames must be the length of the last
        // slice: frame 2 of channel 1 in a 512-frame slice is sample 514.
        for (UInt32 c = 0; c < channels; ++c)
            sum = (interleaved ? input[size_t(i) * channels + c] : input[size_t(c) * frames + i]) + sum;
        mix.push_back(sum / Float32(channels));
    }
}

}  // namespace lumo::stress
