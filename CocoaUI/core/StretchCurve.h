// A piano's stretched tuning: each note's target in cents from equal
// temperament, chosen so that the octaves beat as a technician tunes them,
// from the strings' measured inharmonicity (a piano file) or, where too few
// notes are measured, a typical piano's.
#pragma once

// [pure] Every function here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/NoteCalculator.h"

namespace lumo::core {

inline constexpr int32_t kPianoKeys = kHighestNoteNumber - kLowestNoteNumber + 1;  // 88

// Key number on an 88-key piano: A0 = 1, A4 = 49, C8 = 88.
inline constexpr int32_t pianoKey(int32_t noteNumber) { return noteNumber - kLowestNoteNumber + 1; }

// One measured string, a line of a piano file.
struct PianoNote {
    int32_t note = 0;  // 12 octave + pitch class, A4 = 57
    double fundamentalHz = 0.0;
    double inharmonicity = 0.0;
    std::vector<int> partials;  // the partial numbers the fit used
};

// The plain-text piano file: a comment line, then one line per note,
// "A0 27.5012 0.000412 1,2,3,4,5", sorted by note.
std::string formatPianoFile(const std::vector<PianoNote>& notes);

// The notes of a piano file; `error` gets "line N: why" for the first bad
// line (and the result is then empty). Blank lines and '#' comments are skipped;
// a note given twice keeps its last line.
std::vector<PianoNote> parsePianoFile(std::string_view text, std::string& error);

// A typical piano's B: about 1.2e-4 at A2, rising to 3e-4 at A0 (wound
// strings) and to 1.5e-2 at C8 (short, stiff treble strings), linear in log B.
double typicalInharmonicity(int32_t noteNumber);

// The octave a note is placed by: partial `lowerPartial` of the lower note
// meets partial lowerPartial / 2 of the upper; in a ramp between two types,
// `share` of the stretch comes from the `blendLowerPartial` type.
struct OctaveType {
    int lowerPartial = 0;        // 0: not placed by an octave
    int blendLowerPartial = 0;
    double share = 0.0;
};

struct StretchPoint {
    int32_t note = 0;
    double inharmonicity = 0.0;
    bool measured = false;       // the piano file has this note
    // The octave that placed it from the note an octave nearer A4; none for
    // A4 and the notes that share out the temperament octave A3-A4.
    OctaveType octave;
    double cents = 0.0;          // from equal temperament (A4 = 0)
};

// Every key's target. B per note: the typical curve, scaled by the measured
// notes (their ratio to it, interpolated in log between measured notes and
// held beyond them), so one measured note already shifts the whole piano.
std::array<StretchPoint, kPianoKeys> stretchCurve(const std::vector<PianoNote>& measured);

// The octave type of the octave from `lowerNote` up. 2:1 from F#5-F#6 up,
// where the upper note's higher partials are weak and the ear follows the
// lowest coincidence; 6:3 up to C2-C3, where the fundamentals are weak and
// the beats are heard high; 4:2 from C3 to F#4, the octave technicians count
// in the middle; and twelve-note ramps between, since a sudden change of type
// would step the curve down between two neighbouring notes.
OctaveType octaveType(int32_t lowerNote);

}  // namespace lumo::core
