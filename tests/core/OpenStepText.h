// A small reader of the Temperaments resource for the tests: UTF-16 decoding
// and the OpenStep dictionary-of-arrays subset, independent of the platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Temperaments.h"

namespace lumo::core::test {

// UTF-16 with a byte-order mark to UTF-8; nothing when the BOM is missing or
// the text is not well-formed UTF-16.
std::optional<std::string> decodeUtf16WithBom(std::string_view bytes);

using RawEntry = std::pair<std::string, std::vector<std::string>>;

// { name = ( element, ... ); ... } with bare or quoted strings and comments.
// Nothing when the text is not such a dictionary. Entries in text order.
std::optional<std::vector<RawEntry>> parseDictionaryOfArrays(std::string_view text);

// An element's floatValue, independent of the platform's: leading blanks
// skipped, a leading number read, anything else 0.
float floatValueOf(std::string_view text);

// Entries for the core builder, sorted case-insensitively.
std::vector<TemperamentEntry> entriesFrom(const std::vector<RawEntry>& raw);

// The rows of the built-in Pythagorean text (one row).
std::vector<TemperamentTable> builtInRows();

std::optional<std::string> readFile(const std::string& path);

}  // namespace lumo::core::test
