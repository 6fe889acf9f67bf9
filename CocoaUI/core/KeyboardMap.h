// Scala keyboard maps (.kbm): which scale degree each key plays and which key
// sounds at which frequency.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/ScalaLines.h"

namespace lumo::core {

inline constexpr int32_t kUnmappedKey = -1;
inline constexpr int32_t kHighestKey = 127;

struct KeyboardMap {
    // 0: linear, every key one degree above the one below it.
    int32_t mapSize = 0;
    int32_t firstKey = 0;
    int32_t lastKey = kHighestKey;
    int32_t middleKey = 60;  // plays degree 0 (the first entry of the mapping)
    int32_t referenceKey = 69;
    float referenceHz = 440.0f;
    // The degree whose interval separates one repetition of the mapping from
    // the next; 0 with a linear map, where the scale's period is used.
    int32_t octaveDegree = 0;
    std::vector<int32_t> mapping;  // mapSize entries, kUnmappedKey for "x"
    bool bounded = true;           // false: the default map, every key from -inf to +inf
};

// [pure] The map that stands when none is given: linear, 1/1 on `middleKey`, the
// reference frequency on key 69, no key range.
KeyboardMap defaultKeyboardMap(float referenceHz, int32_t middleKey = 60);

// [pure] The map of a file's text, or throws ScalaError naming `fileName`, the
// line and the fault: values missing or not whole numbers, keys outside 0 to
// 127, a first key above the last, a reference frequency that is not a
// positive number, mapping entries that are neither degrees nor "x", more
// entries than the map size, and a reference key that plays no degree. Missing
// entries at the end of the mapping are unmapped keys.
KeyboardMap parseKeyboardMap(std::string_view text, std::string_view fileName);

}  // namespace lumo::core
