#pragma once
// The capture link as a test installs it, and one recorder of the blocks it
// delivers.
#include "TunerUnitProperties.h"
#include "audiounit/AudioUnit.h"

#include <span>
#include <vector>

namespace lumo::test {

// Every block, in order: the samples one block after another, the length of
// each, and which render call (1-based, as counted by the test in
// `renderCall`) delivered it.
struct BlockRecorder {
    std::vector<Float32> samples;
    std::vector<UInt32> lengths;
    std::vector<UInt64> renderCallOfBlock;
    UInt64 renderCall = 0;

    size_t blockCount() const { return lengths.size(); }
    std::span<const Float32> block(size_t index) const;

    // [render thread] the test's own: it allocates.
    static void callback(void* context, const Float32* block, UInt32 frames);
};

// [main thread] Property 64000, then 64001, as the panel writes them.
OSStatus setCaptureLink(AudioUnit unit, CaptureCallback callback, void* context);
inline OSStatus link(AudioUnit unit, BlockRecorder& recorder) {
    return setCaptureLink(unit, &BlockRecorder::callback, &recorder);
}

}  // namespace lumo::test
