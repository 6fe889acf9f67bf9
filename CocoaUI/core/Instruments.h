// Instruments by their open strings: the presets, strings written as note
// names, and the nearest string of a frequency.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::core {

// Open strings as keys (MIDI numbering, A4 = 69), lowest-numbered string last:
// in the order players write them, "E2 A2 D3 G3 B3 E4" for a guitar.
using StringKeys = std::vector<int32_t>;

struct InstrumentPreset {
    const char* name;
    const char* strings;  // note names with octaves
};

// guitar, drop-d, open-g, open-d, dadgad, bass, bass5, double-bass, violin,
// viola, cello, mandolin, ukulele, banjo.
std::span<const InstrumentPreset> instrumentPresets();

// [pure] The strings of a preset by its name (any case), or nullopt.
std::optional<StringKeys> instrumentStrings(std::string_view name);

// [pure] "D A D G B E" or "D2 A2 D3 G3 B3 E4" (blanks or commas between): a
// name with an octave is that note; one without lies nearest `anchorKey` for
// the first string, and is the lowest such note above the string before it
// otherwise. Throws std::invalid_argument naming the word that is no note,
// for no strings at all, and for notes outside A0 to C8.
StringKeys parseStrings(std::string_view text, int32_t anchorKey = 40);

// [pure] The words of a list written with blanks or commas between, in order.
std::vector<std::string_view> listWords(std::string_view text);

// [pure] "E2", "C#3", "Bb1"
std::string keyName(int64_t key);

// [pure] The pitch class of a name without an octave ("E", "F#", "Bb"), or nullopt.
std::optional<int32_t> parsePitchClass(std::string_view name);

struct StringReading {
    bool found = false;
    std::size_t index = 0;   // into the keys
    int32_t number = 0;      // as players count: 1 for the last string listed
    int32_t key = 0;
    float targetHz = 0.0f;
};

// [pure] The string whose target (under the tuning, as `targetOfKey` gives
// it; 0 or less for none) lies nearest `frequencyHz` in pitch.
StringReading nearestString(float frequencyHz, const StringKeys& keys,
                            const std::function<float(int32_t key)>& targetOfKey);

}  // namespace lumo::core
