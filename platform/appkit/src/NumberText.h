#pragma once
// Numbers as text, whatever the process locale says: the point is the decimal
// separator.
#include <string>

namespace appkit_internal {
std::string formatFixed(double v, int fractionDigits);  // "%.<n>f"
std::string formatShortest(double v);                   // "%g"
// The whole text (blanks around it allowed) as a number; false otherwise.
bool parseNumber(std::string_view text, double* out);
}  // namespace appkit_internal
