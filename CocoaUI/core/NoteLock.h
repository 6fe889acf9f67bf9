// A locked note: the reading is the deviation from that note's target,
// whatever note the frequency is nearest to.
#pragma once

// [pure] Every function here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/NoteCalculator.h"

namespace lumo::core {

// How far from its target a locked note is still read.
inline constexpr double kLockReachCents = 600.0;

// "A0", "C#7", "Bb3", "c♯4", "B♭2": 12 octave + pitch class (A4 = 57), or
// nothing when it is no note name or lies outside A0 to C8.
std::optional<int32_t> parseNoteName(std::string_view text);

// The name of a note number, with # for sharps and b for E♭ and B♭, as the
// panel names them: "A0", "C#7", "Bb3".
std::string noteName(int32_t noteNumber);

// The concert note a written (transposed) note sounds as.
int32_t concertNote(int32_t writtenNote, const TunerSettings& settings);

// The MIDI key of a note number (A4: 57 -> 69), as tuning models number keys.
inline constexpr int32_t keyOfNote(int32_t noteNumber) { return noteNumber + 12; }
inline constexpr int32_t noteOfKey(int32_t key) { return key - 12; }

// The target of a key (MIDI, A4 = 69) under the panel's own tunings: the
// settings' temperament on its tonic as a tuning model, or equal temperament;
// the same float the unlocked reading gives as the key's ideal. Allocates nothing.
float temperamentTargetOfKey(int64_t key, const TunerSettings& settings, std::span<const TemperamentTable> rows);

// A target raised by a stretch: double arithmetic, stored as float, as the
// stretched readings take it.
float stretchedTargetHz(float targetHz, double stretchCents);

// Cents of `hz` from `targetHz`, or nothing beyond the lock's reach (or
// without a frequency).
std::optional<double> lockedCents(double hz, double targetHz);

}  // namespace lumo::core
