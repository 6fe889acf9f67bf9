/*
 * Turns a frequency into a note reading and then into display texts. The nearest note is found on
 * the equal-tempered grid whatever the tuning; the tuning then decides the ideal frequency and the
 * deviation from it. The written note comes from the same position, shifted by the transposition.
 * A frequency out of range leaves early, with inRange false and the texts empty.
 */
#include "core/NoteCalculator.h"

#include <cmath>

#include "core/NumericCast.h"
#include "core/TuningModel.h"
#include "core/TextFormat.h"

namespace lumo::core {

// The remainder takes the sign of the tonic: -3 stays -3 and becomes 9.
int32_t normalizedTonic(int32_t tonic) {
    const int32_t r = tonic % 12;
    return r < 0 ? r + 12 : r;
}

float equalTemperamentHz(int32_t semitones, float referencePitchHz) {
    const double exponent = static_cast<double>(semitones) / 12.0;
    return toFloat(std::pow(2.0, exponent) * static_cast<double>(referencePitchHz));
}

std::string signedHzText(float hz) {
    int sign = kSignPositive;
    float magnitude = hz;
    if (hz < 0.0f) {
        sign = kSignNegative;
        magnitude = -hz;
    }
    // Comes after the sign choice to override it; -0.04 would otherwise read as 0.0 behind a minus
    // sign.
    if (static_cast<double>(magnitude) < 0.05) {
        sign = kSignZero;
        magnitude = 0.0f;
    }
    std::string text;
    appendCodeUnit(text, gPlusMinusSignTable[sign]);
    text += formatHz(static_cast<double>(magnitude));
    return text;
}

namespace {

// The position still carries its added 0.5, so truncation rounds here too. At 57.5 with transpose
// 2, w is 55.5 and q 4.625: octave 4, class 7, a written G4.
void writtenNote(NoteReading& d, float notePosition, int32_t transpose) {
    const float w = notePosition - static_cast<float>(transpose);
    const double q = static_cast<double>(w / 12.0f);
    // Floor, not truncation, keeps the fraction positive below octave 0: w = -2.5 gives octave -1
    // and class 9.
    const double octave = std::floor(q);
    const int32_t k = truncToInt32((q - octave) * 12.0);
    // k is 0 to 11 for any finite q; the clamp only keeps the tables safe.
    const int32_t pitchClass = k < 0 ? 0 : (k > 11 ? 11 : k);
    d.writtenOctave = truncToInt32(octave);
    d.writtenPitchClass = pitchClass;
    d.noteLetter = gNoteLetterTable[pitchClass];
    d.accidental = gAccidentalTable[pitchClass];
}

}  // namespace

NoteReading computeNoteReading(float frequencyHz, const TunerSettings& settings,
                               std::span<const TemperamentTable> rows) {
    NoteReading d;
    const float ref = settings.referencePitchHz;

    // Note position; the 0.5 turns the truncations below into rounding.
    const float quotient = frequencyHz / ref;
    const double logarithm = std::log2(static_cast<double>(quotient));
    const double scaled = logarithm * 12.0;
    const float a = toFloat(scaled + 57.5);
    // Zero or negative input has no finite logarithm and ends here.
    if (!std::isfinite(a)) return d;

    // At the reference pitch a is 57.5: octave 4, p about 9.5, m = 9, phi about 0.5, and n = 57.
    const double q = static_cast<double>(a) / 12.0;
    const int32_t octave = truncToInt32(q);
    const float fraction = static_cast<float>(q - static_cast<double>(octave));
    const float p = fraction * 12.0f;
    const int32_t m = truncToInt32(p);
    const double phi = static_cast<double>(p) - static_cast<double>(m);
    const int64_t n = 12 * static_cast<int64_t>(octave) + m;
    if (n < kLowestNoteNumber || n > kHighestNoteNumber || m < 0 || m > 11) return d;

    d.inRange = true;
    d.notePosition = a;
    d.octave = octave;
    d.pitchClass = m;
    d.noteNumber = static_cast<int32_t>(n);
    writtenNote(d, a, settings.transpose);

    const TemperamentTable* row = rowForTuning(settings.tuning, rows);
    if (row == nullptr) {
        // Takes back the 0.5 added for rounding: a phi of 0.6 is 0.1 semitones sharp.
        d.deviationSemitones = static_cast<float>(phi - 0.5);
        d.idealHz = equalTemperamentHz(d.noteNumber - kReferenceNoteNumber, ref);
    } else {
        // The temperament as a scale: its 1/1 on the tonic's key of octave 4.
        const int64_t middleKey = kMiddleC + normalizedTonic(settings.tonic);
        const KeyPlace reference = linearPlace(kReferenceKey, middleKey, 12);
        // Note numbers and keys count from different origins; the difference of the two reference
        // constants turns one into the other.
        const KeyPlace key = linearPlace(d.noteNumber + (kReferenceKey - kReferenceNoteNumber), middleKey, 12);
        d.idealHz = placeTargetHz(*row, 2.0, 0.0, ref, reference, key);
        const float ratio = frequencyHz / d.idealHz;
        // Measured from the temperament's own ideal, while the note was chosen on the
        // equal-tempered grid, so half a semitone is no limit here.
        const double semitones = 12.0 * std::log2(static_cast<double>(ratio));
        d.deviationSemitones = toFloat(semitones);
        d.usedTemperament = true;
    }
    return d;
}

NoteDisplay computeNoteDisplay(float frequencyHz, const TunerSettings& settings,
                               std::span<const TemperamentTable> rows) {
    return displayOfReading(computeNoteReading(frequencyHz, settings, rows), frequencyHz);
}

NoteDisplay displayOfReading(const NoteReading& reading, float frequencyHz) {
    NoteDisplay d;
    // Copies only the base part; the strings stay empty until filled below.
    static_cast<NoteReading&>(d) = reading;
    if (!d.inRange) return d;
    d.noteText.assign(1, d.noteLetter);
    appendCodeUnit(d.accidentalText, d.accidental);
    // Below octave 0 the octave reads "-".
    if (d.writtenOctave < 0)
        d.octaveText.push_back('-');
    else
        appendInt(d.octaveText, d.writtenOctave);
    d.actualPitchText = formatHz(static_cast<double>(frequencyHz));
    // Uses the unrounded values, so it can differ from the two printed pitches: 440.04 against
    // 439.96 prints 440.0 twice but a difference of +0.1.
    d.diffPitchText = signedHzText(frequencyHz - d.idealHz);
    d.idealPitchText = formatHz(static_cast<double>(d.idealHz));
    return d;
}

}  // namespace lumo::core
