#include "core/ScaleNote.h"

#include "core/TextFormat.h"

namespace lumo::core {

std::string degreeLabel(int32_t degree, std::size_t degreeCount, int32_t octave) {
    return std::to_string(degree) + " of " + std::to_string(degreeCount) + ", octave " + std::to_string(octave);
}

ScaleNoteDisplay computeScaleNoteDisplay(float frequencyHz, const TuningModel& model, int32_t transpose) {
    ScaleNoteDisplay d;
    const ScaleReading r = model.nearest(frequencyHz);
    if (!r.found) return d;
    d.inRange = true;
    d.usedTemperament = true;
    d.key = r.key;
    d.degree = r.degree;
    d.degreeCount = static_cast<int32_t>(model.degreeCount());
    d.idealHz = r.targetHz;
    d.deviationSemitones = r.deviationSemitones;
    if (model.scale().degreeCount() == 12) {
        const int64_t written = r.key - transpose;
        const int64_t octave = (written >= 0 ? written / 12 : (written - 11) / 12) - 1;
        const auto pitchClass = static_cast<int32_t>(written - (octave + 1) * 12);
        d.writtenOctave = static_cast<int32_t>(octave);
        d.writtenPitchClass = pitchClass;
        d.noteLetter = gNoteLetterTable[static_cast<std::size_t>(pitchClass)];
        d.accidental = gAccidentalTable[static_cast<std::size_t>(pitchClass)];
        d.noteText.assign(1, d.noteLetter);
        appendCodeUnit(d.accidentalText, d.accidental);
        if (octave < 0)
            d.octaveText.push_back('-');
        else
            appendInt(d.octaveText, octave);
        d.label = d.noteText + d.accidentalText + d.octaveText;
    } else {
        d.writtenOctave = r.octave;
        d.noteText = std::to_string(r.degree);
        appendInt(d.octaveText, r.octave);
        d.label = degreeLabel(r.degree, model.degreeCount(), r.octave);
    }
    d.actualPitchText = formatHz(static_cast<double>(frequencyHz));
    d.diffPitchText = signedHzText(frequencyHz - d.idealHz);
    d.idealPitchText = formatHz(static_cast<double>(d.idealHz));
    return d;
}

}  // namespace lumo::core
