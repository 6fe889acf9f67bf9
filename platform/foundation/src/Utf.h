#pragma once
// UTF-8 and UTF-16 helpers shared by the string, format and property-list code.
// [pure]
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i] and advances i. Malformed input (overlong forms,
// surrogates, beyond U+10FFFF, truncated) gives kReplacement and ok = false,
// advancing by one byte.
char32_t next(std::string_view s, size_t& i, bool& ok);

// Where the first malformed sequence begins; s.size() when there is none.
size_t firstInvalid(std::string_view s);
bool valid(std::string_view s);
bool isAscii(std::string_view s);
void append(std::string& out, char32_t cp);
// UTF-16 code units the text takes (a malformed byte counts as one unit).
size_t utf16Length(std::string_view s);
size_t codePointCount(std::string_view s);

// UTF-16 units to UTF-8. An unpaired surrogate fails (false), or, when asked,
// becomes U+FFFD.
bool fromUtf16(const uint16_t* units, size_t count, std::string& out, bool replaceUnpaired = false);

}  // namespace utf
