#pragma once
// The readout of one capture block, shared by the panel's update cycle and the
// LV2 plug-in's output ports: level, both detectors, the detection window, the
// frequency kept for the note display, the in-tune light's timeout and the
// level meter's hold. Settings come in, state is carried from block to block,
// and readBlock is the one step; what a caller shows it reads from the state
// and the events. New display state belongs in ReadoutState, new choices in
// ReadoutSettings, and their arithmetic in readBlock.
#include <cstdint>
#include <optional>

#include "core/LevelMeter.h"
#include "core/PianoReadout.h"
#include "core/PrecisePitch.h"
#include "core/ReadingGate.h"

namespace lumo::core {

// The in-tune light goes dark this long after the last accepted frequency.
inline constexpr double kInTuneTimeoutSeconds = 0.2;

// The onset look (quickOnset): a precise detector over a shorter history,
// which holds a new note sooner than the full one does.
inline constexpr double kOnsetHistorySeconds = 6.0 / 55.0;
// Its reading stands in only this many times above the lowest pitch it
// reaches: an octave and a fifth below it are still searched, so a low note
// is never taken for its second or third partial.
inline constexpr double kOnsetReachFactor = 3.0;

// How blocks are read.
struct ReadoutSettings {
    // The precise detector's frequency is accepted in place of the peak scan's.
    bool preciseChosen = false;
    // A locked note (concert, A4 = 57; 0 for none) and its target: the string
    // is then measured from the last second (PianoReadout.h), and partial
    // `partial` (1 to 16; 0 for none) read against `partial` x the target.
    int32_t lockedNote = 0;
    double lockedTargetHz = 0.0;
    int32_t partial = 0;
    // A sensitivity: the peak a block must exceed for either detector to be
    // heard (sensitivityPeak). None: the seed's, the peak scan's own gate of
    // 0.01 and no gate on the precise detector.
    std::optional<double> sensitivityPeak;
    // No note after a silence (IdleWatch): events.idle says when.
    bool idleAfterSilence = false;
    // With preciseChosen: at the start of a note, while the precise detector
    // has not read since a block without a reading, the onset look's reading
    // stands in for it.
    bool quickOnset = false;
};

// One capture block, mono.
struct ReadoutBlock {
    const float* samples = nullptr;  // nullptr: no samples, as a block of none
    uint32_t frameCount = 0;
    double sampleRateHz = 0.0;       // 0: no pitch; the peak scan reads it as a float
    double time = 0.0;               // seconds at the block's end, on the caller's clock
};

// What the readout carries from block to block. [any thread], one caller per
// instance.
struct ReadoutState {
    float peak = 0.0f;         // peakMagnitude of the last block
    float scannedHz = 0.0f;    // the peak scan's answer for the last block
    float preciseHz = 0.0f;    // the precise detector's (with quickOnset, at a note's start, the onset look's), 0 when none
    float detectedHz = 0.0f;   // the chosen detector's, inside the window or not
    float frequencyHz = 0.0f;  // the last accepted frequency: what the note display reads
    float shownHz = 0.0f;      // the frequency the note display shows; its caller sets it
    double inTuneDeadline = 0.0;  // the in-tune light goes dark after this
    bool inTuneDark = false;      // from the deadline's passing until the next accepted frequency
    LevelMeterState level;        // level number of the last block, and the meter's hold
    IdleWatch idle;               // the last accepted frequency's time, with idleAfterSilence
    // The precise detector's history; made for the block's rate, anew when it
    // changes, dropped at a rate of 0. prepareReadout makes it in advance.
    std::optional<PrecisePitchDetector> precise;
    // With quickOnset, the onset look (kOnsetHistorySeconds), made as the
    // precise detector is; whether the precise detector read the last block.
    std::optional<PrecisePitchDetector> onset;
    bool preciseRead = false;
    // The locked string's last second, made when a note is locked; and what it
    // showed with the last block (nothing measured while unlocked).
    std::optional<PianoListener> piano;
    PianoReading pianoReading;
};

// What a block changed that the caller shows.
struct ReadoutEvents {
    bool accepted = false;       // the chosen frequency lies in the detection window
    bool noteChanged = false;    // frequencyHz differs from shownHz (NaN differs from all)
    bool inTuneExpired = false;  // the in-tune light goes dark with this block
    bool idle = false;           // idleAfterSilence: no note to show after this block
    std::optional<LevelLights> levelLights;  // the level lights, when they change
};

// [any thread] Makes the precise detector for `sampleRateHz` (allocates), so
// that blocks at that rate allocate nothing.
void prepareReadout(ReadoutState& state, double sampleRateHz);

// [any thread] Reads one block into the state. No allocation unless the block's
// rate differs from the precise detector's (or, with quickOnset, the onset
// look's, which the first such block makes), or a note is locked (the piano
// listener is made and fills; its measurement is the costliest step).
ReadoutEvents readBlock(const ReadoutSettings& settings, ReadoutState& state, const ReadoutBlock& block);

}  // namespace lumo::core
