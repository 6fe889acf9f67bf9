/*
 * Gathers delivered blocks into one flat run of samples with a parallel list of lengths, and
 * installs the two properties that start the delivery.
 */
#include "CaptureLink.h"

#include <numeric>

namespace lumo::test {

// The start is the sum of the lengths before index, which must be below blockCount(). After blocks
// of 100 and 80 frames, block 2 starts at sample 180. A later delivery may invalidate the span.
std::span<const Float32> BlockRecorder::block(size_t index) const {
    const size_t first = std::accumulate(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(index),
                                         size_t{0});
    return {samples.data() + first, lengths[index]};
}

void BlockRecorder::callback(void* context, const Float32* block, UInt32 frames) {
    auto* self = static_cast<BlockRecorder*>(context);
    self->samples.insert(self->samples.end(), block, block + frames);
    self->lengths.push_back(frames);
    self->renderCallOfBlock.push_back(self->renderCall);
}

OSStatus setCaptureLink(AudioUnit unit, CaptureCallback callback, void* context) {
    if (OSStatus err = AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0,
                                            &callback, sizeof callback))
        return err;
    return AudioUnitSetProperty(unit, kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &context,
                                sizeof context);
}

}  // namespace lumo::test
