// What the stress tests add to the shared support: the mono mix computed
// here, independently of the unit, from the input a host handed it.
#pragma once

#include "CaptureLink.h"
#include "FloatBits.h"
#include "HostedUnit.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"

#include <vector>

namespace lumo::stress {

using test::BlockRecorder;
using test::link;
using test::sameSample;
using test::tunerComponent;

// A tuner from the build folder with a recorder on its capture link. Take
// its parts as `auto& [hosted, blocks] = tuner;`.
struct RecordedTuner {
    test::HostedUnit hosted{tunerComponent(), test::Entry::Factory};
    BlockRecorder blocks;
    // [main thread] The slice limit (0: the unit's own), then format and
    // signal, then the link.
    OSStatus start(const AudioStreamBasicDescription& format, test::Signal signal, UInt32 maxFrames = 0);
};

// Appends the mean of the channels of the last rendered input, frame by frame:
// channel 0 first, summed in float onto 0, divided by the channel count.
void appendMonoMix(const test::HostedUnit& hosted, const AudioStreamBasicDescription& format, UInt32 frames,
                   std::vector<Float32>& mix);

}  // namespace lumo::stress
