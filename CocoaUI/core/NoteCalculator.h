// The note display of a frequency: nearest note, written note after
// transposition, ideal frequency under the tuning, deviation, and the texts.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/Temperaments.h"
#include "core/TextFormat.h"

namespace lumo::core {

// Indexed by pitch class: C C♯ D E♭ E F F♯ G G♯ A B♭ B.
inline constexpr std::array<char, 12> gNoteLetterTable = {'C', 'C', 'D', 'E', 'E', 'F',
                                                          'F', 'G', 'G', 'A', 'B', 'B'};
inline constexpr std::array<char16_t, 12> gAccidentalTable = {
    0, kMusicSharpSign, 0, kMusicFlatSign, 0, 0, kMusicSharpSign, 0, kMusicSharpSign, 0, kMusicFlatSign, 0};

inline constexpr int32_t kLowestNoteNumber = 9;    // A0
inline constexpr int32_t kHighestNoteNumber = 96;  // C8
inline constexpr int32_t kReferenceNoteNumber = 57;  // A4

struct TunerSettings {
    float referencePitchHz = 440.0f;
    int32_t tuning = 0;     // 0 equal temperament, t >= 1 row t - 1
    int32_t tonic = 0;      // pitch class; other values are taken modulo 12
    int32_t transpose = 0;  // semitones
};

// The numbers of a reading, without texts: what a caller on the render thread
// may compute (no allocation).
struct NoteReading {
    // False: the frequency is outside A0 to C8 (or zero, negative, NaN) and
    // nothing of the display changes; the fields below are then unset.
    bool inRange = false;

    float notePosition = 0.0f;  // a: 12 log2(f / ref) + 57.5
    int32_t octave = 0;         // concert octave
    int32_t pitchClass = 0;     // concert pitch class m
    int32_t noteNumber = 0;     // n = 12 octave + m

    // The written note, after transposition.
    int32_t writtenOctave = 0;
    int32_t writtenPitchClass = 0;
    char noteLetter = 'C';
    char16_t accidental = 0;  // U+266F, U+266D or 0 for none

    float deviationSemitones = 0.0f;  // from the ideal: what the meter shows
    float idealHz = 0.0f;             // what the strobe turns at
    bool usedTemperament = false;     // false: equal temperament (also for a Tuning without a row)
};

struct NoteDisplay : NoteReading {
    std::string noteText;          // one letter
    std::string accidentalText;    // the sign in UTF-8, or empty
    std::string octaveText;        // "-" below octave 0

    std::string actualPitchText;  // "%.1fHz" of the frequency
    std::string diffPitchText;    // signedHzText of frequency - ideal
    std::string idealPitchText;   // "%.1fHz" of the ideal
};

// [pure] No allocation.
NoteReading computeNoteReading(float frequencyHz, const TunerSettings& settings,
                               std::span<const TemperamentTable> rows);

// [pure]
NoteDisplay computeNoteDisplay(float frequencyHz, const TunerSettings& settings,
                               std::span<const TemperamentTable> rows);

// [pure] The texts of a reading of `frequencyHz` (none when not in range).
NoteDisplay displayOfReading(const NoteReading& reading, float frequencyHz);

// [pure] A signed frequency, "%C%.1fHz" with "+", "±" or "-"; magnitudes
// below 0.05 read ±0.0Hz, never +0.0Hz or -0.0Hz.
std::string signedHzText(float hz);

// [pure] Tonic as a pitch class 0 to 11, whatever integer it arrives as.
int32_t normalizedTonic(int32_t tonic);

// [pure] The equal-tempered note `semitones` above (below) the reference A:
// 2^(semitones / 12) times the reference, in double, stored as float.
float equalTemperamentHz(int32_t semitones, float referencePitchHz);

}  // namespace lumo::core
