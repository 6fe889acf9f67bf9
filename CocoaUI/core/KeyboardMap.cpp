/*
 * Builds a keyboard map from fixed defaults or from the text of a map file. Parsing moves one
 * ScalaLines cursor forward through the helpers, so the order of calls is the order of values in
 * the file: size, first, last, middle and reference key, frequency, octave degree, then the
 * mapping entries. Each value is checked as it is read. The check that the reference key plays a
 * degree needs the finished mapping and therefore comes last.
 */
#include "core/KeyboardMap.h"
#include "core/TextFormat.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "core/NumericCast.h"
#include "core/TextFormat.h"

namespace lumo::core {

// Fields not set here keep the struct's initializers, among them size 0 and reference key 69.
KeyboardMap defaultKeyboardMap(float referenceHz, int32_t middleKey) {
    KeyboardMap map;
    map.referenceHz = referenceHz;
    map.middleKey = middleKey;
    map.bounded = false;
    return map;
}

namespace {

std::string_view requiredLine(ScalaLines& lines, std::string_view what) {
    const std::optional<std::string_view> line = lines.next();
    // The dereference below relies on fail not returning.
    if (!line) lines.fail("the map ends before its " + std::string(what));
    return *line;
}

int32_t keyLine(ScalaLines& lines, std::string_view what) {
    const std::string_view word = firstWord(requiredLine(lines, what));
    const std::optional<long> key = wholeNumber(word);
    if (!key || *key > kHighestKey)
        lines.fail("the " + std::string(what) + " must be a key from 0 to 127, not \"" + std::string(word) + "\"");
    return static_cast<int32_t>(*key);
}

float frequencyLine(ScalaLines& lines) {
    const std::string_view word = firstWord(requiredLine(lines, "reference frequency"));
    double hz = 0.0;
    const auto [end, error] = parseDecimal(word.data(), word.data() + word.size(), hz);
    // Parsing must stop exactly at the word's end, which refuses trailing characters. The negated
    // comparison also refuses NaN, and finiteness is tested on the narrowed value because that is
    // what the map stores.
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || !(hz > 0.0) ||
        !std::isfinite(toFloat(hz)))
        lines.fail("the reference frequency must be a positive number of hertz, not \"" + std::string(word) + "\"");
    return toFloat(hz);
}

}  // namespace

KeyboardMap parseKeyboardMap(std::string_view text, std::string_view fileName) {
    ScalaLines lines(text, fileName);
    KeyboardMap map;
    {
        const std::string_view word = firstWord(requiredLine(lines, "map size"));
        const std::optional<long> size = wholeNumber(word);
        if (!size || *size > 4096) lines.fail("the map size must be a whole number from 0 to 4096, not \"" + std::string(word) + "\"");
        map.mapSize = static_cast<int32_t>(*size);
    }
    map.firstKey = keyLine(lines, "first key");
    map.lastKey = keyLine(lines, "last key");
    if (map.firstKey > map.lastKey) lines.fail("the first key lies above the last key");
    map.middleKey = keyLine(lines, "middle key");
    map.referenceKey = keyLine(lines, "reference key");
    // Saved before the next line is read, so that the late check can still point at this line.
    const std::size_t referenceKeyLine = lines.lineNumber();
    map.referenceHz = frequencyLine(lines);
    {
        const std::string_view word = firstWord(requiredLine(lines, "formal octave degree"));
        const std::optional<long> degree = wholeNumber(word);
        if (!degree) lines.fail("the formal octave degree must be a whole number, not \"" + std::string(word) + "\"");
        if (*degree == 0 && map.mapSize > 0) lines.fail("a formal octave degree of 0 repeats the same pitches");
        map.octaveDegree = static_cast<int32_t>(*degree);
    }
    map.mapping.reserve(static_cast<std::size_t>(map.mapSize));
    while (const std::optional<std::string_view> line = lines.next()) {
        const std::string_view word = firstWord(*line);
        // Skipped before the size test, so a line without a word after a full mapping is not an
        // excess entry.
        if (word.empty()) continue;
        // Tested before the push: with size 12 the 13th entry fails, with size 0 the first.
        if (map.mapping.size() == static_cast<std::size_t>(map.mapSize))
            lines.fail("more mapping entries than the map size " + std::to_string(map.mapSize));
        if (word == "x" || word == "X") {
            map.mapping.push_back(kUnmappedKey);
            continue;
        }
        const std::optional<long> degree = wholeNumber(word);
        if (!degree) lines.fail("a mapping entry must be a scale degree or \"x\", not \"" + std::string(word) + "\"");
        map.mapping.push_back(static_cast<int32_t>(*degree));
    }
    // Only ever lengthens, as the loop stops at mapSize: 10 entries for size 12 gain two unmapped
    // keys.
    map.mapping.resize(static_cast<std::size_t>(map.mapSize), kUnmappedKey);

    if (map.mapSize > 0) {
        const int32_t offset = map.referenceKey - map.middleKey;
        // The remainder of a negative offset is negative in C++, hence the second step. Reference
        // key 57, middle key 60 and size 12 give -3, then 9, the entry to look up.
        const int32_t index = ((offset % map.mapSize) + map.mapSize) % map.mapSize;
        if (map.mapping[static_cast<std::size_t>(index)] == kUnmappedKey)
            lines.failAt(referenceKeyLine,
                         "the reference key " + std::to_string(map.referenceKey) + " plays no degree (\"x\")");
    }
    return map;
}

}  // namespace lumo::core
