// Scala scale files (.scl): a description line, a count line, then one pitch a
// line, in cents (a number with a period) or as a ratio ("3/2", "2" = 2/1). The
// 1/1 is implied; the last pitch is the period at which the degrees repeat.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScalaLines.h"
#include "core/Temperaments.h"

namespace lumo::core {

// The most pitches a file may list, so the most degrees a scale has.
inline constexpr int kMostScalePitches = 4096;

struct Scale {
    std::string description;
    // Degree 0 to N-1 above the 1/1, entry 0 = 1.0 exactly. Single precision,
    // as the temperament rows: a 12-degree octave scale is such a row.
    std::vector<float> ratios;
    double periodRatio = 2.0;  // the last pitch of the file

    std::size_t degreeCount() const { return ratios.size(); }
    // Twelve degrees repeating at exactly 2/1: a scale that can stand as a temperament.
    bool isTwelveToneOctave() const { return ratios.size() == 12 && periodRatio == 2.0; }
};

// [pure] The scale of a file's text, or throws ScalaError naming `fileName`, the
// line and the fault. Refused: a missing or non-numeric count, a count of 0, a
// pitch that is neither cents nor a positive ratio, fewer or more pitches than
// the count, a period not above 1/1, and degrees that are not finite.
Scale parseScale(std::string_view text, std::string_view fileName);

// [pure] The row of a 12-degree octave scale, for the tuning menu.
TemperamentTable temperamentRowOf(const Scale& scale);

// [pure] Appends a 12-degree octave scale to the temperaments as one more row,
// titled `title`, while the set has fewer than `mostRows` rows. False for a
// scale of another shape, or when the set is full.
bool appendScaleTemperament(TemperamentSet& set, std::string title, const Scale& scale, std::size_t mostRows);

// [pure] A temperament row as a scale (period 2/1), for the model.
Scale scaleOfTemperament(const TemperamentTable& row, std::string description);

}  // namespace lumo::core
