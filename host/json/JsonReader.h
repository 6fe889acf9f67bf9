// Reads JSON back: lumo-tuner's lines in the tests, Google Benchmark's files
// in the bench table (the program itself only writes JSON). Numbers keep the
// text they were written with, so digit counts can be checked too.
// [pure]
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::json {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's value, or a number as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in the order written

    const JsonValue* find(std::string_view key) const;         // nullptr when absent or not an object
    const JsonValue& operator[](std::string_view key) const;  // throws std::runtime_error when absent
    std::optional<double> numberAt(std::string_view key) const;  // nullopt when absent or not a number
    std::string stringAt(std::string_view key) const;            // "" when absent or not a string
};

// Throws std::runtime_error, naming the fault and its byte, for text that is
// not one JSON value.
JsonValue parseJson(std::string_view text);
// One value per non-empty line.
std::vector<JsonValue> parseJsonLines(std::string_view text);

}  // namespace lumo::json
