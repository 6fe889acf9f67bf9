#pragma once
// Reading numbers from the start of a text, without the process locale.
// [pure]
#include <cstdint>
#include <string_view>

namespace numtext {

// The decimal number at the start of s, after leading blanks: optional sign,
// digits, optional point and digits, optional exponent. Empty when s does not
// begin with one. The '+' sign is left out of the answer; '-' is kept.
struct Match {
    std::string_view text;  // what from_chars reads: [-]digits[.digits][e[+-]digits]
    bool matched = false;
};
Match decimalPrefix(std::string_view s);

// Correctly rounded once, to the nearest value of the type; overflow gives
// infinity and underflow zero (or the nearest subnormal).
float toFloat(std::string_view s);
double toDouble(std::string_view s);
int32_t toInt32(std::string_view s);  // digits only, saturated; "3.7" gives 3

}  // namespace numtext
