// Just enough JSON to read Google Benchmark's output files.
// [pure]
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::bench {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue, std::less<>> members;

    const JsonValue* member(std::string_view key) const;  // nullptr when absent or not an object
    std::optional<double> numberAt(std::string_view key) const;
    std::string stringAt(std::string_view key) const;  // "" when absent
};

// nullopt, with a message, for text that is not one JSON value.
std::optional<JsonValue> parseJson(std::string_view text, std::string* error = nullptr);

}  // namespace lumo::bench
