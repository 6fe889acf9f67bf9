/*
 * Builds UTF-16 test input in two passes: UTF-8 is decoded into 16-bit units, with the mark as an
 * ordinary first unit, then each unit is split by shifting, so the host's byte order has no
 * effect.
 */
#include "TestSupport.h"

#include <vector>

std::string toUtf16(const std::string& utf8, bool bigEndian, bool bom) {
    std::vector<uint16_t> units;
    if (bom) units.push_back(0xFEFF);
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        size_t n;
        // The lead byte alone sets the length, so input must be well-formed: 0xC3 0xA9 gives (3 <<
        // 6) | 0x29 = 0xE9.
        if (b < 0x80) { cp = b; n = 1; }
        else if (b < 0xE0) { cp = b & 0x1F; n = 2; }
        else if (b < 0xF0) { cp = b & 0x0F; n = 3; }
        else { cp = b & 0x07; n = 4; }
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
    }
    std::string out;
    for (uint16_t u : units) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        if (bigEndian) { out += hi; out += lo; }
        else { out += lo; out += hi; }
    }
    return out;
}
