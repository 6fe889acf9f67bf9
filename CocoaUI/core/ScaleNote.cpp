/*
 * Turns a frequency and its nearest scale degree into the texts and numbers of a note display.
 * Twelve-degree scales get a letter, accidental and octave through keyNoteDisplay; other sizes
 * show the degree number instead. In both cases idealHz has to be set before the frequency texts
 * are written, since the difference is taken from it.
 */
#include "core/ScaleNote.h"

#include <cmath>

#include "core/NumericCast.h"
#include "core/Sweeteners.h"
#include "core/TextFormat.h"

namespace lumo::core {

std::string degreeLabel(int32_t degree, std::size_t degreeCount, int32_t octave) {
    return std::to_string(degree) + " of " + std::to_string(degreeCount) + ", octave " + std::to_string(octave);
}

namespace {

void setDeviation(ScaleNoteDisplay& d, float frequencyHz, float targetHz) {
    d.idealHz = targetHz;
    const float quotient = frequencyHz / targetHz;
    // Twelve semitones to a doubling: 440 Hz against a target of 220 Hz gives 12.
    d.deviationSemitones = toFloat(12.0 * std::log2(static_cast<double>(quotient)));
}

void setFrequencyTexts(ScaleNoteDisplay& d, float frequencyHz) {
    d.actualPitchText = formatHz(static_cast<double>(frequencyHz));
    d.diffPitchText = signedHzText(frequencyHz - d.idealHz);
    d.idealPitchText = formatHz(static_cast<double>(d.idealHz));
}

void nameKey(ScaleNoteDisplay& d, int64_t key, int32_t transpose) {
    const int64_t written = key - transpose;
    // Integer division rounds toward zero, so negative keys are shifted by 11 to round down. Key
    // 60 gives octave 4, pitch class 0; key -1 gives octave -2, pitch class 11, keeping the table
    // index within 0 to 11.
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
}

}  // namespace

ScaleNoteDisplay keyNoteDisplay(float frequencyHz, int64_t key, float targetHz, int32_t transpose) {
    ScaleNoteDisplay d;
    // Written as a negation so that a NaN target is refused too; the display then goes back with
    // its defaults.
    if (!(targetHz > 0.0f) || !std::isfinite(targetHz)) return d;
    d.inRange = true;
    d.usedTemperament = true;
    d.key = key;
    // The second modulo brings negative keys into 0 to 11: key -1 gives 11. The transposition
    // changes only the written name, not this degree.
    d.degree = static_cast<int32_t>(((key % 12) + 12) % 12);
    d.degreeCount = 12;
    nameKey(d, key, transpose);
    setDeviation(d, frequencyHz, targetHz);
    setFrequencyTexts(d, frequencyHz);
    return d;
}

void offsetNoteDisplay(ScaleNoteDisplay& d, float frequencyHz, float cents) {
    if (!d.inRange || cents == 0.0f) return;
    // Starts from the present idealHz and replaces it, so a second call adds its offset to the
    // first.
    setDeviation(d, frequencyHz, offsetTargetHz(d.idealHz, cents));
    setFrequencyTexts(d, frequencyHz);
}

ScaleNoteDisplay computeScaleNoteDisplay(float frequencyHz, const TuningModel& model, int32_t transpose) {
    const ScaleReading r = model.nearest(frequencyHz);
    if (!r.found) return {};
    const auto degreeCount = static_cast<int32_t>(model.degreeCount());
    if (degreeCount == 12) {
        ScaleNoteDisplay d = keyNoteDisplay(frequencyHz, r.key, r.targetHz, transpose);
        // keyNoteDisplay derives the degree from the key alone; the model's own degree replaces
        // it.
        d.degree = r.degree;
        return d;
    }
    // No letter name is set here, and transpose has no effect on this path.
    ScaleNoteDisplay d;
    d.inRange = true;
    d.usedTemperament = true;
    d.key = r.key;
    d.degree = r.degree;
    d.degreeCount = degreeCount;
    d.writtenOctave = r.octave;
    d.noteText = std::to_string(r.degree);
    appendInt(d.octaveText, r.octave);
    d.label = degreeLabel(r.degree, model.degreeCount(), r.octave);
    d.idealHz = r.targetHz;
    d.deviationSemitones = r.deviationSemitones;
    setFrequencyTexts(d, frequencyHz);
    return d;
}

}  // namespace lumo::core
