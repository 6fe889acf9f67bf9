// Locale-independent number texts (printf's %.Nf rounding, point as separator),
// the sign table and UTF-8 encoding of the panel's single UTF-16 characters.
#pragma once

// [pure] Every function here: no state, callable from any thread.

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::core {

// Sign characters for a positive, zero and negative value: "+", "±", "-".
inline constexpr std::array<char16_t, 3> gPlusMinusSignTable = {u'+', u'\u00B1', u'-'};
inline constexpr int kSignPositive = 0;
inline constexpr int kSignZero = 1;
inline constexpr int kSignNegative = 2;

inline constexpr char16_t kMusicSharpSign = u'\u266F';
inline constexpr char16_t kMusicFlatSign = u'\u266D';

// [pure] Appends value with `decimals` digits after the point, rounded exactly as
// printf("%.*f") rounds; "inf", "-inf", "nan" for the non-finite values.
void appendFixed(std::string& out, double value, int decimals);

void appendInt(std::string& out, int64_t value);

// One UTF-16 code unit (no surrogates) as UTF-8; nothing for 0.
void appendCodeUnit(std::string& out, char16_t unit);

// "%.1fHz"
std::string formatHz(double hz);

// [pure] std::from_chars(first, last, value, format) for finite decimals, in
// the fixed format (an optional '-', digits with at most one point) or the
// general one (and an exponent), correctly rounded, no locale. Here for the
// libraries that lack the floating-point from_chars (the WebAssembly one): the
// core parses decimals through it.
std::from_chars_result parseDecimal(const char* first, const char* last, double& value,
                                    std::chars_format format = std::chars_format::fixed);

// [pure] The same through strtod: what parseDecimal is where from_chars is missing.
std::from_chars_result parseDecimalByStrtod(const char* first, const char* last, double& value,
                                            std::chars_format format = std::chars_format::fixed);

}  // namespace lumo::core
