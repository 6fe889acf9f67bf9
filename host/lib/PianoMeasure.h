#pragma once
// `piano measure`'s work: the single notes struck in a recording or heard
// live, each measured for its f0, B and partials (core/StringPartials.h).
// [main thread]
#include "core/PrecisePitch.h"
#include "core/StretchCurve.h"
#include "core/StringPartials.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumo::host {

struct MeasuredNote {
    core::PianoNote note;
    double seconds = 0.0;  // where in the stream its stretch begins
};

struct PianoMeasureOptions {
    double referenceHz = 440.0;        // names the notes
    std::optional<int32_t> note;       // every note struck is this one (A4 = 57)
};

// Held notes in a mono stream, cut into capture blocks: a note is a run of
// blocks that the precise detector reads as one note for at least half a
// second, measured over its first second from there. A note is taken as soon
// as that second is heard, or when a shorter run ends.
class HeldNotes {
public:
    HeldNotes(double sampleRate, const PianoMeasureOptions& options);  // allocates

    // Appends samples; the notes they complete, in order.
    std::vector<MeasuredNote> feed(const float* samples, std::size_t count);
    // The stream ended: its last short block read, and a note still held taken.
    std::vector<MeasuredNote> finish();

    double sampleRate() const { return mRate; }
    double seconds() const { return double(mFrames) / mRate; }
    // The note held now and not yet taken (0: none), and for how long.
    int32_t heldNote() const { return mTaken ? 0 : mNote; }
    double heldSeconds() const { return double(mSamples.size()) / mRate; }

private:
    void block(std::vector<MeasuredNote>& out);
    void take(std::vector<MeasuredNote>& out);
    int32_t noteOf(float hz) const;

    double mRate;
    PianoMeasureOptions mOptions;
    core::PrecisePitchDetector mDetector;
    core::StringAnalyzer mAnalyzer;
    std::vector<float> mBlock;  // the capture block being filled
    std::size_t mBlockFill = 0;
    uint64_t mFrames = 0;       // blocks done
    int32_t mNote = 0;
    bool mTaken = false;
    double mStart = 0.0;
    std::vector<float> mSamples;
};

// The notes of a recording, in the order struck; a note struck twice is
// measured twice. Reads the file through libsndfile, mixed to mono.
// `progress` hears of every block (frames done, frames in the file or -1).
// Throws HostError naming the file.
std::vector<MeasuredNote> measurePianoNotes(const std::string& path, const PianoMeasureOptions& options,
                                            const std::function<void(uint64_t, int64_t)>& progress = {});

// The notes of `earlier` (a piano file's) with `measured` in place of the same
// notes; of a note measured twice, the measurement with more partials.
std::vector<core::PianoNote> mergePianoNotes(std::vector<core::PianoNote> earlier,
                                             const std::vector<MeasuredNote>& measured);

// "A2   at   3.21 s: f0 110.0123 Hz, B 4.000e-04, partials 1,2,3", as a note is reported.
std::string measuredNoteLine(const MeasuredNote& n);

}  // namespace lumo::host
