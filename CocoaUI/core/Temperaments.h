// Temperament rows from the entries of the Temperaments dictionary: ratio and
// cents forms, rejection of short entries, tool tips, and the safe row lookup.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::core {

// Twelve frequency ratios above the tonic, entry 0 = 1.0, written as if on C.
using TemperamentTable = std::array<float, 12>;

inline constexpr std::size_t kTemperamentRowLength = 12;

// Parsed when the resource gives no text.
inline constexpr std::string_view kBuiltInTemperamentsText =
    "{Pythagorean = (1.0, 1.067871094, 1.125, 1.185185185, 1.265625, 1.333333333, 1.423828125, 1.5, "
    "1.601806641, 1.6875, 1.777777778, 1.8984375);}";

// Logged once per rejected entry; the entry is not named.
inline constexpr std::string_view kInvalidTemperamentMessage = "*** Invalid Temperament Pitch Table. ***";


// One dictionary entry as the panel reads it: the name, the number of elements
// of its array, and the first twelve elements through floatValue (elements of
// other kinds as 0).
struct TemperamentEntry {
    std::string name;
    std::size_t elementCount = 0;
    std::array<float, kTemperamentRowLength> values{};
};

// [pure] Convenience for callers that hold every element.
TemperamentEntry makeTemperamentEntry(std::string name, std::span<const float> elements);

struct TemperamentSet {
    std::vector<TemperamentTable> rows;  // accepted entries, in menu order
    std::vector<std::string> names;      // their pop-up titles, exactly as given
    std::vector<std::string> toolTips;   // "cents = (...)" for each row
    int32_t count = 0;                   // rows, as the Tuning values that select one
    std::size_t rejectedCount = 0;       // one kInvalidTemperamentMessage line each
    std::size_t droppedCount = 0;        // entries after the last row that fits, not read
};

// The longest temperament name taken, in bytes: a title that a menu shows
// whole, and that every reading of the panel repeats.
inline constexpr std::size_t kTemperamentNameMostBytes = 128;

// [pure] The temperaments of the entries, taken in sorted order, up to
// `mostRows` rows (the panel: as many as a Tuning value can select). Entries
// with fewer than twelve elements, with a longer name than
// kTemperamentNameMostBytes, or with a ratio outside the octave [1, 2) (not a
// number included) are rejected. Total: any values (NaN, infinities, zeros) never give
// undefined behaviour.
TemperamentSet buildTemperaments(std::span<const TemperamentEntry> sortedEntries,
                                 std::size_t mostRows = SIZE_MAX);

// [pure] The row of an entry with at least twelve elements.
TemperamentTable temperamentRow(const TemperamentEntry& entry);

// [pure] "cents = (%.3f, ... %.3f)": each degree against equal temperament, the two
// agreeing on degree 9 (A when the tonic is C).
std::string temperamentToolTip(const TemperamentTable& row);

// [pure] ET[i] = 2^(i/12) in double, stored as float; made once, then read only.
const TemperamentTable& equalTemperamentReference();

// [pure] The row a Tuning value selects, or nullptr for equal temperament: 0, negative
// values and values with no loaded row (the note display and the tonic menu
// then both show equal temperament).
const TemperamentTable* rowForTuning(int32_t tuning, std::span<const TemperamentTable> rows);

// [pure] Case-insensitive order (ASCII letters folded, no locale), ties broken by the
// bytes so the order is total. The panel sorts through the platform; this is
// for callers without one.
bool caseInsensitiveLess(std::string_view a, std::string_view b);
void sortTemperamentEntries(std::vector<TemperamentEntry>& entries);

}  // namespace lumo::core
