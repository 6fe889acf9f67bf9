#pragma once
// Locale-free parsing of whole option values ("12", "+3", "440.5"); nothing
// may follow the number.
// [pure].
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumo::host {

std::optional<int64_t> parseInteger(std::string_view text);
std::optional<double> parseReal(std::string_view text);  // finite values only

}  // namespace lumo::host
