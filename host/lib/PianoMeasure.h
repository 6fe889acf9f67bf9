#pragma once
// `piano measure`'s work: the single notes struck in a recording, each
// measured for its f0, B and partials (core/StringPartials.h).
// [main thread]
#include "core/StretchCurve.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumo::host {

struct MeasuredNote {
    core::PianoNote note;
    double seconds = 0.0;  // where in the recording its stretch begins
};

struct PianoMeasureOptions {
    double referenceHz = 440.0;        // names the notes
    std::optional<int32_t> note;       // every note struck is this one (A4 = 57)
};

// The notes of a recording, in the order struck; a note struck twice is
// measured twice. Reads the file through libsndfile, mixed to mono, in capture
// blocks; a note is a run of blocks that the precise detector reads as one
// note for at least half a second, measured over its first second from there.
// `progress` hears of every block (frames done, frames in the file or -1).
// Throws HostError naming the file.
std::vector<MeasuredNote> measurePianoNotes(const std::string& path, const PianoMeasureOptions& options,
                                            const std::function<void(uint64_t, int64_t)>& progress = {});

// The notes of `earlier` (a piano file's) with `measured` in place of the same
// notes; of a note measured twice, the measurement with more partials.
std::vector<core::PianoNote> mergePianoNotes(std::vector<core::PianoNote> earlier,
                                             const std::vector<MeasuredNote>& measured);

}  // namespace lumo::host
