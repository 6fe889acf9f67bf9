/*
 * Converts note names to numbers and back, finds the target frequency of a key, and measures how
 * far a frequency lies from a target. Note numbers and keys have different origins: parseNoteName
 * yields a note number, while temperamentTargetOfKey expects a key, offset by kReferenceKey -
 * kReferenceNoteNumber.
 */
#include "core/NoteLock.h"

#include <cmath>

#include "core/NumericCast.h"
#include "core/TuningModel.h"

namespace lumo::core {

std::optional<int32_t> parseNoteName(std::string_view text) {
    static constexpr int32_t kLetterClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.empty()) return std::nullopt;
    // Setting this bit folds ASCII capitals to lower case.
    const char letter = static_cast<char>(text[0] | 0x20);
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int32_t pitchClass = kLetterClass[letter - 'a'];
    text.remove_prefix(1);
    // The first character is already consumed as the letter, so in "bb3" the second b is a flat:
    // 11 - 1 + 36 = 46.
    if (text.starts_with("#")) { ++pitchClass; text.remove_prefix(1); }
    else if (text.starts_with("\u266f")) { ++pitchClass; text.remove_prefix(3); }
    else if (text.starts_with("b")) { --pitchClass; text.remove_prefix(1); }
    else if (text.starts_with("\u266d")) { --pitchClass; text.remove_prefix(3); }
    // Exactly one octave digit may remain, which also refuses a second accidental.
    if (text.size() != 1 || text[0] < '0' || text[0] > '8') return std::nullopt;
    // C♭ and B♯ cross into the neighbouring octave, as they sound.
    const int32_t note = 12 * (text[0] - '0') + pitchClass;
    // Tested after the accidental is applied: B#7 is 84 + 12 = 96 and passes, Cb0 is -1 and fails.
    if (note < kLowestNoteNumber || note > kHighestNoteNumber) return std::nullopt;
    return note;
}

std::string noteName(int32_t noteNumber) {
    const int32_t pitchClass = ((noteNumber % 12) + 12) % 12;
    // Subtracting the class first makes the division exact, also below zero: -1 has class 11 and
    // octave -1.
    const int32_t octave = (noteNumber - pitchClass) / 12;
    std::string name(1, gNoteLetterTable[static_cast<std::size_t>(pitchClass)]);
    const char16_t accidental = gAccidentalTable[static_cast<std::size_t>(pitchClass)];
    if (accidental == kMusicSharpSign) name += '#';
    if (accidental == kMusicFlatSign) name += 'b';
    return name + std::to_string(octave);
}

int32_t concertNote(int32_t writtenNote, const TunerSettings& settings) {
    // Undoes the subtraction in writtenNote: a written C4, 48, with transpose 2 sounds as 50. The
    // result is not held to the note range.
    return writtenNote + settings.transpose;
}

float temperamentTargetOfKey(int64_t key, const TunerSettings& settings, std::span<const TemperamentTable> rows) {
    if (const TemperamentTable* row = rowForTuning(settings.tuning, rows)) {
        // TuningModel::ofTemperament's target without making the model (its
        // scale allocates; the plug-in asks from its render thread): twelve
        // degrees on the default linear map, period 2/1.
        const int64_t middle = kMiddleC + normalizedTonic(settings.tonic);
        return placeTargetHz(*row, 2.0, 0.0, settings.referencePitchHz, linearPlace(kReferenceKey, middle, 12),
                             linearPlace(key, middle, 12));
    }
    return equalTemperamentHz(static_cast<int32_t>(key) - kReferenceKey, settings.referencePitchHz);
}

float stretchedTargetHz(float targetHz, double stretchCents) {
    if (stretchCents == 0.0) return targetHz;
    // 1200 cents double the target; 5 cents move 440 to about 441.27.
    return toFloat(static_cast<double>(targetHz) * std::exp2(stretchCents / 1200.0));
}

std::optional<double> lockedCents(double hz, double targetHz) {
    if (!(hz > 0.0) || !(targetHz > 0.0)) return std::nullopt;
    const double cents = 1200.0 * std::log2(hz / targetHz);
    // Negated so that NaN, as from two infinite inputs, also gives nothing; the reach itself is
    // included.
    if (!(std::abs(cents) <= kLockReachCents)) return std::nullopt;
    return cents;
}

}  // namespace lumo::core
