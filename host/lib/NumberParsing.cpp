#include "NumberParsing.h"

#include <charconv>
#include <cmath>

namespace lumo::host {
namespace {

// The whole text as one number. from_chars takes no plus sign: one is allowed
// here, a second is not.
template <class T>
std::optional<T> parseWhole(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || text[0] == '+') return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int64_t> parseInteger(std::string_view text) { return parseWhole<int64_t>(text); }

std::optional<double> parseReal(std::string_view text) {
    std::optional<double> value = parseWhole<double>(text);
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace lumo::host
