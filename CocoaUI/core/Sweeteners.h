// Sweetened tunings: offsets in cents per note (every octave of a pitch class,
// or one note), and the width of the in-tune band.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::core {

// Offsets reach a quarter-tone at most, and so does the in-tune band.
inline constexpr float kLargestOffsetCents = 50.0f;
inline constexpr float kWidestInTuneBandCents = 50.0f;

struct NoteOffsets {
    std::array<float, 12> pitchClassCents{};                // "E:-2": every E
    std::vector<std::pair<int32_t, float>> keyCents;      // "E2:-3": that key alone (MIDI, A4 = 69)

    // The key's own offset if it has one, else its pitch class's.
    float centsFor(int64_t key) const;
    bool empty() const;
    // "E:-2 B:+1.5": the text parseOffsets reads back, pitch classes first.
    std::string text() const;
};

// [pure] "E:-2 B:+1.5 E2:-3" (blanks or commas between): NOTE:CENTS with a
// pitch class or a note with octave, cents signed or not. Throws
// std::invalid_argument naming the entry for a missing colon, a name that is
// no note, cents that are not a number or beyond +-50.
NoteOffsets parseOffsets(std::string_view text);

// [pure] The target raised by `cents`: double arithmetic, stored as float.
float offsetTargetHz(float targetHz, float cents);

}  // namespace lumo::core
