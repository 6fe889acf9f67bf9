/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8. Multi-byte reading goes through next, which
 * decodes one code point and always moves forward, so the loops built on it end even on malformed
 * input. Writing goes through append, which swaps surrogates and out-of-range values for the
 * replacement character. No state is kept between calls.
 */
#include "Utf.h"

namespace utf {

// i must be below s.size(). On malformed input only one byte is skipped, so decoding can pick up
// again at the next valid lead byte.
char32_t next(std::string_view s, size_t& i, bool& ok) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    ok = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t extra;
    char32_t cp;
    char32_t min;
    // C0 and C1 could only start overlong forms, and leads above F4 would pass 0x10FFFF, so they
    // fall to the error branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1; cp = b0 & 0x1F; min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2; cp = b0 & 0x0F; min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3; cp = b0 & 0x07; min = 0x10000;
    } else {
        ++i;
        ok = false;
        return kReplacement;
    }
    if (s.size() - i <= extra) {
        ++i;
        ok = false;
        return kReplacement;
    }
    for (size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            ok = false;
            return kReplacement;
        }
        // E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0, below
    // 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        ok = false;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

size_t firstInvalid(std::string_view s) {
    size_t i = 0;
    bool ok = true;
    while (i < s.size()) {
        // ASCII runs are the common case.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t at = i;
        next(s, i, ok);
        if (!ok) return at;
    }
    return s.size();
}

bool valid(std::string_view s) { return firstInvalid(s) == s.size(); }

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

size_t utf16Length(std::string_view s) {
    size_t n = 0;
    size_t i = 0;
    bool ok;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            ++n;
            continue;
        }
        // characterAtIndex walks with the same split at 0x10000; the two must agree, or an index
        // below the length could miss its unit.
        n += next(s, i, ok) >= 0x10000 ? 2 : 1;
    }
    return n;
}

size_t codePointCount(std::string_view s) {
    size_t n = 0;
    size_t i = 0;
    bool ok;
    while (i < s.size()) {
        // A truncated E2 82 counts as two, since each byte fails on its own.
        next(s, i, ok);
        ++n;
    }
    return n;
}

bool fromUtf16(const uint16_t* units, size_t count, std::string& out, bool replaceUnpaired) {
    // A lower bound: ASCII takes one byte per unit, other text more.
    out.reserve(out.size() + count);
    for (size_t i = 0; i < count; ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // out keeps whatever was appended before the unpaired unit.
            if (!replaceUnpaired) return false;
            u = kReplacement;
        }
        append(out, u);
    }
    return true;
}

}  // namespace utf
