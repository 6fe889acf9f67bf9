#pragma once
// What the output ports show, from each capture block: the core's block
// readout, on the audio's own time in place of the panel's clock, and the note
// reading of the frequency it keeps.
#include <cstdint>
#include <optional>
#include <span>

#include "core/BlockReadout.h"
#include "core/NoteCalculator.h"
#include "core/PianoReadout.h"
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
    // With a lock (all 0 without): as the panel reads a locked string.
    float lockedCents = 0.0f;     // the reading against (partial x) the target, 0 beyond 600 cents
    float fundamentalHz = 0.0f;   // the string's f0 from its partials, 0 before it is measured
    float inharmonicity = 0.0f;   // its B
    float partialHz = 0.0f;       // the chosen partial, 0 when not found
    float lockTargetHz = 0.0f;    // the locked note's target
};

// The lock as the ports give it.
struct PianoLock {
    int32_t midiNote = 0;  // below A0: unlocked
    int32_t partial = 0;   // 0: the fundamental the partials fit
    bool operator==(const PianoLock&) const = default;
};

// How often a readout measures a locked string (the costliest step, about as
// long as the panel's whole readout of ten blocks): with every block, at most
// once per kSparseMeasureSeconds of audio (and at every change of the lock),
// or never (the reading is then the detector's frequency against the lock).
enum class StringMeasuring { EveryBlock, Sparse, Never };
inline constexpr double kSparseMeasureSeconds = 0.5;

class TunerReadout {
public:
    // [main thread] Allocates the precise detector's history, and what the
    // locked string's measurement needs, up to kPianoMeasuredRateHz (above
    // it the string is never measured).
    TunerReadout(double sampleRateHz, StringMeasuring measuring);
    // [main thread] before any block, and at every restart of the capture.
    void reset();
    // [render thread] or the worker; no allocation. The next block does not
    // follow the last one read.
    void restartPrecise() {
        if (mState.precise) mState.precise->reset();
        if (mPiano) mPiano->reset();
    }

    // [render thread] or the worker; no allocation. One completed capture
    // block, `elapsedFrames` after the last one analysed (more than the block
    // when blocks in between went unanalysed).
    // Under a scale (not null) the note is its nearest key, the reference
    // pitch sounding on the map's reference key unless the map gives its own.
    void addBlock(const float* samples, uint32_t frameCount, uint64_t elapsedFrames,
                  const core::TunerSettings& settings, std::span<const core::TemperamentTable> rows,
                  const core::TuningModel* scale = nullptr, const PianoLock& lock = {});

    const ReadoutValues& values() const { return mValues; }

private:
    void readPiano(const float* samples, uint32_t frameCount, uint64_t elapsedFrames,
                   const core::TunerSettings& settings, std::span<const core::TemperamentTable> rows,
                   const core::TuningModel* scale, const PianoLock& lock);

    ReadoutValues mValues;
    core::ReadoutState mState;
    // The locked string's last second (none when it is never measured), what
    // it last showed, under which lock, and the frames since.
    std::optional<core::PianoListener> mPiano;
    core::PianoReading mPianoReading;
    PianoLock mMeasuredLock;
    double mMeasuredTargetHz = 0.0;
    uint64_t mSinceMeasured = 0;
    uint64_t mMeasureEvery = 0;  // frames; 0 every block
    const double mSampleRateHz;
    const double mSecondsPerFrame;
    double mNow = 0.0;  // seconds of audio at the last block's end
};

}  // namespace lumo::lv2
