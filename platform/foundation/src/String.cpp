/*
 * Holds text as UTF-8 bytes but answers length and index questions in UTF-16 units, counted once
 * at construction. The factories that take outside bytes return null when these cannot be decoded,
 * and loading by URL or path ends in the same decoding step as raw bytes. Equality and plain
 * ordering work on the stored bytes directly; indexing and case-insensitive comparison decode them
 * as they go. Literals are interned in one process-wide table guarded by a lock, so equal texts
 * share one object.
 */
#include "foundation/String.h"

#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"

#include "CaseFold.h"
#include "Files.h"
#include "Format.h"
#include "NumberText.h"
#include "TextDecoding.h"
#include "Utf.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {
// Text files larger than this are refused rather than read whole.
constexpr size_t kMaxTextFileBytes = size_t(256) << 20;
}

// The count reads the member because the parameter has already been moved from, so mUtf8 must be
// declared before mLength16. Nothing here checks the bytes; that is left to the callers.
NSString::NSString(std::string utf8) : mUtf8(std::move(utf8)), mLength16(utf::utf16Length(mUtf8)) {}

Ref<NSString> NSString::stringWithUTF8String(const char* utf8) {
    if (utf8 == nullptr) return nullptr;
    std::string_view v(utf8);
    if (!utf::valid(v)) return nullptr;
    return make<NSString>(std::string(v));
}

Ref<NSString> NSString::stringWithCharacters(const unichar* chars, size_t length) {
    // A null pointer is accepted only with a zero length.
    if (length != 0 && chars == nullptr) return nullptr;
    // A lone surrogate becomes U+FFFD rather than failing: the caller has no
    // way to learn of a failure here.
    std::string out;
    utf::fromUtf16(chars, length, out, true);
    return make<NSString>(std::move(out));
}

Ref<NSString> NSString::stringWithContentsOfURL(const NSURL* url, NSStringEncoding encoding, void*) {
    if (url == nullptr) return nullptr;
    return stringWithContentsOfFile(url->path(), encoding, nullptr);
}

Ref<NSString> NSString::stringWithContentsOfFile(const std::string& path, NSStringEncoding encoding, void*) {
    std::string bytes;
    // An unreadable or oversized file gives null, just as undecodable contents do, so callers
    // cannot tell these apart.
    if (!files::readFile(path, bytes, kMaxTextFileBytes)) return nullptr;
    return stringWithBytes(bytes.data(), bytes.size(), encoding);
}

Ref<NSString> NSString::stringWithBytes(const void* bytes, size_t length, NSStringEncoding encoding) {
    std::string out;
    if (!text::decode(bytes, length, encoding, out)) return nullptr;
    return make<NSString>(std::move(out));
}

size_t NSString::length() const { return mLength16; }

unichar NSString::characterAtIndex(size_t index) const {
    if (index >= mLength16)
        throw NSException("NSRangeException", "characterAtIndex: index " + std::to_string(index) +
                                                  " beyond length " + std::to_string(mLength16));
    // Equal counts mean one byte per unit, hence pure ASCII, and the index is a byte offset. Other
    // text is scanned from the start on each call, so indexing through a long string costs
    // quadratic time.
    if (mLength16 == mUtf8.size()) return static_cast<unsigned char>(mUtf8[index]);
    size_t unit = 0;
    size_t i = 0;
    bool ok;
    while (i < mUtf8.size()) {
        const char32_t cp = utf::next(mUtf8, i, ok);
        if (cp >= 0x10000) {
            // Above U+FFFF a character fills two units. U+1F600 leaves 0xF600, giving 0xD83D for
            // the first and 0xDE00 for the second.
            if (unit == index) return static_cast<unichar>(0xD800 + ((cp - 0x10000) >> 10));
            if (unit + 1 == index) return static_cast<unichar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            unit += 2;
        } else {
            if (unit == index) return static_cast<unichar>(cp);
            unit += 1;
        }
    }
    return 0;  // not reached: index < length
}

float NSString::floatValue() const { return numtext::toFloat(mUtf8); }
double NSString::doubleValue() const { return numtext::toDouble(mUtf8); }
int32_t NSString::intValue() const { return numtext::toInt32(mUtf8); }

Ref<NSObject> NSString::propertyList() const { return PropertyList::parse(mUtf8); }

NSComparisonResult NSString::caseInsensitiveCompare(const NSString* other) const {
    if (other == nullptr) return NSOrderedDescending;
    const std::string& a = mUtf8;
    const std::string& b = other->mUtf8;
    size_t i = 0;
    size_t j = 0;
    bool ok;
    while (i < a.size() && j < b.size()) {
        // Each side has its own offset, since characters that match may differ in encoded length.
        const char32_t ca = casefold::fold(utf::next(a, i, ok));
        const char32_t cb = casefold::fold(utf::next(b, j, ok));
        if (ca != cb) return ca < cb ? NSOrderedAscending : NSOrderedDescending;
    }
    // The string with text left sorts later: "ab" against "ABC" is ascending.
    if (i < a.size()) return NSOrderedDescending;
    if (j < b.size()) return NSOrderedAscending;
    // Equal but for case: code-point order keeps the sort total and the same
    // on every run.
    return compare(other);
}

NSComparisonResult NSString::compare(const NSString* other) const {
    if (other == nullptr) return NSOrderedDescending;
    // Byte order of UTF-8 is code-point order.
    const int c = mUtf8.compare(other->mUtf8);
    return c < 0 ? NSOrderedAscending : c > 0 ? NSOrderedDescending : NSOrderedSame;
}

// Compares bytes without normalization, so a precomposed accented letter differs from its
// decomposed form.
bool NSString::isEqualToString(const NSString* other) const {
    return other != nullptr && (other == this || other->mUtf8 == mUtf8);
}

bool NSString::hasPrefix(std::string_view prefix) const {
    // substr clamps to the text's length, so a longer prefix simply fails to match and an empty
    // one always matches.
    return std::string_view(mUtf8).substr(0, prefix.size()) == prefix;
}

const char* NSString::className() const { return "NSString"; }

bool NSString::isEqual(const NSObject* other) const {
    // The cast yields null for a null or non-string object, which then compares unequal.
    const auto* s = dynamic_cast<const NSString*>(other);
    return isEqualToString(s);
}

const NSString* NSStringLiteral(const char* utf8) {
    // Never destroyed: literals may be used during and after static destruction.
    static auto* table = new std::unordered_map<std::string_view, NSString*>();
    static auto* lock = new std::mutex();
    // Null and "" share one entry.
    const std::string_view key(utf8 != nullptr ? utf8 : "");
    std::lock_guard<std::mutex> guard(*lock);
    auto it = table->find(key);
    if (it != table->end()) return it->second;
    auto* s = new NSString(std::string(key));
    s->makeImmortal();
    // The key views the new string's own bytes, as the caller's buffer may not outlive the call.
    table->emplace(std::string_view(s->mUtf8), s);
    return s;
}

Ref<NSString> NSString::stringWithFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    Ref<NSString> s = stringWithFormatV(format, ap);
    va_end(ap);
    return s;
}

Ref<NSString> NSString::stringWithFormatV(const char* format, va_list args) {
    return make<NSString>(format::formatV(format, args));
}
