// The note display under a tuning model: the nearest key's note. Twelve-degree
// scales name it as the panel names notes (letter, accidental, octave, after
// transposition); other sizes by degree and octave ("7 of 31, octave 4").
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <cstdint>
#include <string>

#include "core/NoteCalculator.h"
#include "core/TuningModel.h"

namespace lumo::core {

struct ScaleNoteDisplay : NoteDisplay {
    int32_t degree = 0;       // of the nearest key, 0 to degreeCount - 1
    int32_t degreeCount = 0;
    int64_t key = 0;          // MIDI numbering, A4 = 69
    std::string label;        // "A4", "B♭3", or "7 of 31, octave 4"
    int32_t stringNumber = 0;  // read against an instrument's string: its number (1 for the last listed)
};

// [pure] inRange is false when the model has no key for the frequency. The
// note texts of a scale of another size than twelve: the degree, no
// accidental, the octave; the transposition then changes nothing.
ScaleNoteDisplay computeScaleNoteDisplay(float frequencyHz, const TuningModel& model, int32_t transpose);

// [pure] The display of a frequency read against one key at `targetHz`: the
// key's note name after transposition, the deviation and the texts.
ScaleNoteDisplay keyNoteDisplay(float frequencyHz, int64_t key, float targetHz, int32_t transpose);

// [pure] The same reading against its target raised by `cents` (a sweetener):
// ideal, deviation and the two texts that follow them.
void offsetNoteDisplay(ScaleNoteDisplay& d, float frequencyHz, float cents);

// [pure] "7 of 31, octave 4"
std::string degreeLabel(int32_t degree, std::size_t degreeCount, int32_t octave);

}  // namespace lumo::core
