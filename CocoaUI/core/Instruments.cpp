/*
 * Turns written note names into string keys and finds the string nearest a frequency. Presets are
 * kept as text and go through parseStrings like a list typed by hand, so both follow the same
 * rules. parseStrings tries each word as a full note first and as a bare pitch class second; a
 * bare name takes its octave from the string before it, so the order of words matters. Bad lists
 * throw, while an unknown preset name gives nullopt.
 */
#include "core/Instruments.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/NoteLock.h"

namespace lumo::core {

namespace {

constexpr std::array<InstrumentPreset, 14> kPresets = {{
    {"guitar", "E2 A2 D3 G3 B3 E4"},
    {"drop-d", "D2 A2 D3 G3 B3 E4"},
    {"open-g", "D2 G2 D3 G3 B3 D4"},
    {"open-d", "D2 A2 D3 F#3 A3 D4"},
    {"dadgad", "D2 A2 D3 G3 A3 D4"},
    {"bass", "E1 A1 D2 G2"},
    {"bass5", "B0 E1 A1 D2 G2"},
    {"double-bass", "E1 A1 D2 G2"},
    {"violin", "G3 D4 A4 E5"},
    {"viola", "C3 G3 D4 A4"},
    {"cello", "C2 G2 D3 A3"},
    {"mandolin", "G3 D4 A4 E5"},
    {"ukulele", "G4 C4 E4 A4"},
    {"banjo", "G4 D3 G3 B3 D4"},
}};

// Note numbers count A4 as 57, keys as 69.
constexpr int32_t kKeyOfNoteNumber = 12;

// Setting bit 0x20 turns ASCII capitals into small letters and leaves the digits and hyphens of
// the preset names as they are.
bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

}  // namespace

std::span<const InstrumentPreset> instrumentPresets() { return kPresets; }

std::optional<StringKeys> instrumentStrings(std::string_view name) {
    for (const InstrumentPreset& p : kPresets)
        if (sameFolded(name, p.name)) return parseStrings(p.strings);
    return std::nullopt;
}

std::optional<int32_t> parsePitchClass(std::string_view name) {
    // Octave 4 holds every spelling, C♭ and B♯ included.
    const std::optional<int32_t> note = parseNoteName(std::string(name) + "4");
    if (!note) return std::nullopt;
    // A4 is 57, so A gives 9 and C gives 0. The second modulo is there because % keeps the sign of
    // a negative number.
    return ((*note % 12) + 12) % 12;
}

// The words are views into `text`, which must outlive them. Runs of separators yield no empty
// words.
std::vector<std::string_view> listWords(std::string_view text) {
    auto between = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (between(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !between(text[end])) ++end;
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

StringKeys parseStrings(std::string_view text, int32_t anchorKey) {
    StringKeys keys;
    for (const std::string_view word : listWords(text)) {
        // A written octave is taken as it stands and need not rise: the banjo's G4 comes before
        // its D3.
        if (const std::optional<int32_t> note = parseNoteName(word)) {
            keys.push_back(*note + kKeyOfNoteNumber);
            continue;
        }
        const std::optional<int32_t> pitchClass = parsePitchClass(word);
        if (!pitchClass) throw std::invalid_argument("\"" + std::string(word) + "\" is not a note name");
        int32_t key = 0;
        if (keys.empty()) {
            // Nearest the anchor: from six semitones below it to five above.
            key = anchorKey - 6 + ((*pitchClass - (anchorKey - 6)) % 12 + 12) % 12;
        } else {
            // One to twelve semitones above the string before: after E2 (40) the search starts at
            // 41, so A gives 41 + 4 = 45, and a second E gives 52, an octave up.
            key = keys.back() + 1 + ((*pitchClass - (keys.back() + 1)) % 12 + 12) % 12;
        }
        const int32_t note = key - kKeyOfNoteNumber;
        if (note < kLowestNoteNumber || note > kHighestNoteNumber)
            throw std::invalid_argument("\"" + std::string(word) + "\" lies outside A0 to C8");
        keys.push_back(key);
    }
    if (keys.empty()) throw std::invalid_argument("no strings");
    return keys;
}

std::string keyName(int64_t key) {
    return noteName(static_cast<int32_t>(key - kKeyOfNoteNumber));
}

StringReading nearestString(float frequencyHz, const StringKeys& keys,
                            const std::function<float(int32_t key)>& targetOfKey) {
    StringReading best;
    if (!(frequencyHz > 0.0f) || !std::isfinite(frequencyHz)) return best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const float target = targetOfKey(keys[i]);
        if (!(target > 0.0f) || !std::isfinite(target)) continue;
        // Distance in octaves, not hertz: 96 Hz lies closer in hertz to 82.41 than to 110, but
        // closer in pitch to 110. On a tie the string listed first stays.
        const double distance = std::fabs(std::log2(static_cast<double>(frequencyHz) / static_cast<double>(target)));
        if (distance < bestDistance) {
            bestDistance = distance;
            // Counted over the whole list, strings without a target included: of six keys, index 0
            // is string 6 and index 5 is string 1.
            best = {true, i, static_cast<int32_t>(keys.size() - i), keys[i], target};
        }
    }
    return best;
}

}  // namespace lumo::core
