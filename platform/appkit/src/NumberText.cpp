/*
 * Converts between doubles and text with the standard character conversions, which ignore the
 * process locale, so the decimal separator is a point everywhere.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace appkit_internal {

std::string formatFixed(double v, int fractionDigits) {
    // The largest double has 309 digits before the point. With sign and point, 89 fraction digits
    // still fit; a result too long for the buffer comes back as an empty string.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, fractionDigits);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::string formatShortest(double v) {
    char buf[64];
    // Six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06", so reading the text
    // back may not restore the value.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

bool parseNumber(std::string_view text, double* out) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

}  // namespace appkit_internal
