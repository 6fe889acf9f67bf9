// Texts that depend on the settings: the tonic pop-up titles, the transposition
// label, and the signed whole-number texts ("+5", "±0", "-12").
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/NoteCalculator.h"
#include "core/Temperaments.h"

namespace lumo::core {

inline constexpr std::array<const char*, 12> gPitchNameTable = {
    "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};
// Entry 0 is never shown: a transposition of 0 has no label.
inline constexpr std::array<const char*, 12> gTransposeNameTable = {
    "", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"};

// Zero as a signed whole number, "±0": the UTF-8 bytes C2 B1 30.
inline constexpr std::string_view kPlusMinusZeroText = "\xC2\xB1" "0";

struct TonicMenu {
    std::array<std::string, 12> titles;    // "%s (%.1fHz)", C to B
    std::array<float, 12> frequenciesHz{};  // pitch class j in octave 4
    int32_t selectedItem = 0;              // the tonic, as a pitch class
    bool enabled = false;                  // only when a temperament row applies
};

// [pure] The tonic menu's titles and state under the settings: each pitch
// class of octave 4 with its frequency. A Tuning value with no loaded row
// lists equal temperament and disables the menu, as equal temperament does.
TonicMenu tonicMenu(const TunerSettings& settings, std::span<const TemperamentTable> rows);

// [pure] The transposition label: "" for 0, else "C = %@ (%+d)" naming the
// concert pitch class that a written C sounds as.
std::string transposeLabel(int32_t transpose);

// [pure] A signed whole number, "%C%d" with "+", "±" or "-" and the magnitude.
std::string signedIntegerText(int32_t value);
// [pure] Tenths as a signed figure with one decimal: 196 gives "+19.6", 0 "±0.0".
std::string signedTenthsText(int32_t tenths);

}  // namespace lumo::core
