/*
 * Turns raw bytes in a named or detected encoding into UTF-8. decode picks a helper by encoding;
 * decodeDetected looks for byte-order marks first, then at how many bytes are zero, and both share
 * the same UTF-8 and UTF-16 helpers. When the result is false, out may hold old, partial or
 * invalid text, so callers must check the result before using it.
 */
#include "TextDecoding.h"

#include "Utf.h"

#include <vector>

namespace text {

namespace {

bool decodeUtf16(const unsigned char* p, size_t n, Utf16Order order, std::string& out) {
    if (n % 2 != 0) return false;
    std::vector<uint16_t> units(n / 2);
    for (size_t i = 0; i < units.size(); ++i) {
        const unsigned hi = order == Utf16Order::Big ? p[2 * i] : p[2 * i + 1];
        const unsigned lo = order == Utf16Order::Big ? p[2 * i + 1] : p[2 * i];
        units[i] = static_cast<uint16_t>((hi << 8) | lo);
    }
    // Units are already in the chosen order, so a matching mark reads 0xFEFF and is skipped. A
    // mark of the other order reads 0xFFFE and is not dropped.
    size_t start = !units.empty() && units[0] == 0xFEFF ? 1 : 0;
    // fromUtf16 appends, so old contents must go first.
    out.clear();
    return utf::fromUtf16(units.data() + start, units.size() - start, out);
}

bool hasUtf8Bom(const unsigned char* p, size_t n) {
    return n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
}

bool decodeUnicode(const unsigned char* p, size_t n, std::string& out) {
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return decodeUtf16(p, n, Utf16Order::Big, out);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return decodeUtf16(p, n, Utf16Order::Little, out);
    return decodeUtf16(p, n, guessUtf16Order(p, n), out);
}

bool decodeUtf8(const unsigned char* p, size_t n, std::string& out) {
    if (hasUtf8Bom(p, n)) {
        p += 3;
        n -= 3;
    }
    out.assign(reinterpret_cast<const char*>(p), n);
    return utf::valid(out);
}

}  // namespace

Utf16Order guessUtf16Order(const unsigned char* bytes, size_t length) {
    size_t zeroEven = 0;
    size_t zeroOdd = 0;
    // A trailing odd byte is left out of the count. "Hi" as 48 00 69 00 has no zeros at even
    // offsets and two at odd ones, so it is taken as little-endian.
    for (size_t i = 0; i + 1 < length; i += 2) {
        zeroEven += bytes[i] == 0;
        zeroOdd += bytes[i + 1] == 0;
    }
    return zeroOdd > zeroEven ? Utf16Order::Little : Utf16Order::Big;
}

bool decode(const void* bytes, size_t length, NSStringEncoding encoding, std::string& out) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (p == nullptr && length != 0) return false;
    // Null with zero length is empty text whatever the encoding, even one the switch would refuse.
    if (p == nullptr) {
        out.clear();
        return true;
    }
    switch (encoding) {
    case NSASCIIStringEncoding:
        out.assign(reinterpret_cast<const char*>(p), length);
        return utf::isAscii(out);
    case NSUTF8StringEncoding:
        return decodeUtf8(p, length, out);
    case NSUnicodeStringEncoding:
        return decodeUnicode(p, length, out);
    case NSUTF16BigEndianStringEncoding:
        return decodeUtf16(p, length, Utf16Order::Big, out);
    case NSUTF16LittleEndianStringEncoding:
        return decodeUtf16(p, length, Utf16Order::Little, out);
    default:
        return false;
    }
}

bool decodeDetected(const void* bytes, size_t length, std::string& out) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (p == nullptr || length == 0) {
        out.clear();
        return true;
    }
    if (hasUtf8Bom(p, length)) return decodeUtf8(p, length, out);
    if (length >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)))
        return decodeUnicode(p, length, out);
    // UTF-16 without a mark: text in the Latin range has a zero in about every
    // other byte. A stray NUL in UTF-8 text does not make it UTF-16.
    size_t zeros = 0;
    for (size_t i = 0; i < length; ++i) zeros += p[i] == 0;
    // At least a quarter of the bytes must be zero: one NUL in 100 bytes gives 4 < 100 and stays
    // UTF-8, while 48 00 69 00 gives 8 >= 4.
    if (zeros * 4 >= length) return decodeUnicode(p, length, out);
    return decodeUtf8(p, length, out);
}

}  // namespace text
