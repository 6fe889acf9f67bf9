#pragma once
// What the output ports show, from each capture block: the core's block
// readout, on the audio's own time in place of the panel's clock, and the note
// reading of the frequency it keeps.
#include <cstdint>
#include <span>

#include "core/BlockReadout.h"
#include "core/NoteCalculator.h"
#include "core/Temperaments.h"
#include "core/TuningModel.h"

namespace lumo::lv2 {

struct ReadoutValues {
    float frequencyHz = 0.0f;  // accepted frequency of the last block, 0 when none
    float midiNote = 0.0f;     // the shown note in MIDI numbering, 0 before any
    float cents = 0.0f;        // deviation of the shown note
    float inTune = 0.0f;       // 1 while the panel's in-tune light is lit
    float level = 0.0f;        // level number of the last block
    float preciseHz = 0.0f;    // the precise detector's reading of the last block, 0 when none
    float preciseCents = 0.0f; // its deviation from the nearest note under the settings
    float degree = 0.0f;       // the shown note's degree: in the scale, or above the tonic
};

class TunerReadout {
public:
    // [main thread] Allocates the precise detector's history.
    explicit TunerReadout(double sampleRateHz);
    // [main thread] before any block, and at every restart of the capture.
    void reset();
    // [render thread] or the worker; no allocation. The next block does not
    // follow the last one read.
    void restartPrecise() {
        if (mState.precise) mState.precise->reset();
    }

    // [render thread] or the worker; no allocation. One completed capture
    // block, `elapsedFrames` after the last one analysed (more than the block
    // when blocks in between went unanalysed).
    // Under a scale (not null) the note is its nearest key, the reference
    // pitch sounding on the map's reference key unless the map gives its own.
    void addBlock(const float* samples, uint32_t frameCount, uint64_t elapsedFrames,
                  const core::TunerSettings& settings, std::span<const core::TemperamentTable> rows,
                  const core::TuningModel* scale = nullptr);

    const ReadoutValues& values() const { return mValues; }

private:
    ReadoutValues mValues;
    core::ReadoutState mState;
    const double mSampleRateHz;
    const double mSecondsPerFrame;
    double mNow = 0.0;  // seconds of audio at the last block's end
};

}  // namespace lumo::lv2
