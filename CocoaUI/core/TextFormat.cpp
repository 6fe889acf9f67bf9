#include "core/TextFormat.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lumo::core {

void appendFixed(std::string& out, double value, int decimals) {
    // printf's spelling of the non-finite values; to_chars would agree, but
    // spelling them out keeps the sign of NaN out of the text.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // to_chars with a precision rounds the exact binary value, halves to even,
    // which is what glibc's printf does; it never consults the locale.
    if (decimals < 0) decimals = 0;
    if (decimals > 20) decimals = 20;
    char buffer[400];  // DBL_MAX in fixed notation is 309 digits, plus the decimals
#if __cpp_lib_to_chars >= 201611L
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
#else
    // A library without floating-point to_chars (the WebAssembly one): its
    // printf rounds the same way, and it has no locale but "C".
    const int written = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (written > 0) out.append(buffer, static_cast<size_t>(written) < sizeof buffer ? written : sizeof buffer - 1);
#endif
}

void appendInt(std::string& out, int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendCodeUnit(std::string& out, char16_t unit) {
    const auto u = static_cast<uint32_t>(unit);
    if (u == 0) return;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string formatHz(double hz) {
    std::string out;
    appendFixed(out, hz, 1);
    out += "Hz";
    return out;
}

std::from_chars_result parseDecimal(const char* first, const char* last, double& value, std::chars_format format) {
#if __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value, format);
#else
    return parseDecimalByStrtod(first, last, value, format);
#endif
}

std::from_chars_result parseDecimalByStrtod(const char* first, const char* last, double& value,
                                            std::chars_format format) {
    // The longest prefix written so; strtod reads it correctly rounded, in
    // the only locale that library has.
    const auto digitsFrom = [last](const char*& p) {
        size_t n = 0;
        while (p != last && *p >= '0' && *p <= '9') ++p, ++n;
        return n;
    };
    const char* p = first;
    if (p != last && *p == '-') ++p;
    size_t digits = digitsFrom(p);
    if (p != last && *p == '.') {
        ++p;
        digits += digitsFrom(p);
    }
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (format == std::chars_format::general && p != last && (*p == 'e' || *p == 'E')) {
        const char* exponent = p + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-')) ++exponent;
        if (digitsFrom(exponent) > 0) p = exponent;
    }
    const std::string text(first, p);
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0)) return {p, std::errc::result_out_of_range};
    value = parsed;
    return {p, std::errc()};
}

}  // namespace lumo::core
