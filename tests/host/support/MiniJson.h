#pragma once
// Just enough JSON to check lumo-tuner's output: values keep the text of
// numbers, so digit counts can be checked too. Throws on malformed input.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hosttest {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's value, or a number as written
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    const JsonValue* find(std::string_view key) const;
    const JsonValue& operator[](std::string_view key) const;  // throws when absent
};

JsonValue parseJson(std::string_view text);
// One value per non-empty line.
std::vector<JsonValue> parseJsonLines(const std::string& text);

}  // namespace hosttest
