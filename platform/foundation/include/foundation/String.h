#pragma once
// Immutable strings. Stored as UTF-8; lengths and indexes are in UTF-16 code
// units, as the platform counts them. Every format is locale-independent: the
// decimal separator is always the point, whatever the process locale says.
// [any thread]: strings never change once made.
#include "foundation/Object.h"
#include <cstdarg>
#include <string_view>

class NSURL;

typedef uint16_t unichar;
typedef unsigned long NSStringEncoding;
enum : NSStringEncoding {
    NSASCIIStringEncoding = 1,
    NSUTF8StringEncoding = 4,
    NSUnicodeStringEncoding = 10,              // UTF-16; a byte-order mark decides the order
    NSUTF16BigEndianStringEncoding = 0x90000100,
    NSUTF16LittleEndianStringEncoding = 0x94000100,
};

enum NSComparisonResult { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

class NSString : public NSObject {
public:
    explicit NSString(std::string utf8);

    static Ref<NSString> stringWithUTF8String(const char* utf8);  // nullptr for nullptr or invalid UTF-8
    static Ref<NSString> stringWithCharacters(const unichar* chars, size_t length);
    // printf conversions %d %i %u %ld %lu %lld %llu %x %X %c %s %f %e %g (flags,
    // width, precision, +, space) and the platform's %@ (an NSObject*'s
    // description, "(null)" for nullptr) and %C (a unichar, passed as int), %%.
    static Ref<NSString> stringWithFormat(const char* format, ...);
    static Ref<NSString> stringWithFormatV(const char* format, va_list args);
    // Whole file decoded with the encoding; nullptr when it cannot be read or
    // decoded. `error` is accepted for the platform's signature and never written.
    static Ref<NSString> stringWithContentsOfURL(const NSURL* url, NSStringEncoding encoding, void* error);
    static Ref<NSString> stringWithContentsOfFile(const std::string& path, NSStringEncoding encoding, void* error);
    // Decodes bytes; nullptr when they are not valid text in that encoding.
    static Ref<NSString> stringWithBytes(const void* bytes, size_t length, NSStringEncoding encoding);

    const std::string& UTF8String() const { return mUtf8; }
    std::string_view view() const { return mUtf8; }
    size_t length() const;                       // UTF-16 code units
    unichar characterAtIndex(size_t index) const;  // throws NSException out of range

    // Leading blanks skipped; optional sign, digits, optional point and digits,
    // optional exponent; text that does not begin with a number gives 0.
    // Never consults the locale.
    float floatValue() const;
    double doubleValue() const;
    int32_t intValue() const;

    // OpenStep property list parsed from this text; nullptr when it does not parse.
    Ref<NSObject> propertyList() const;

    // Letter case ignored (ASCII and simple Unicode case folding), no locale rules.
    NSComparisonResult caseInsensitiveCompare(const NSString* other) const;
    NSComparisonResult compare(const NSString* other) const;  // by code point
    bool isEqualToString(const NSString* other) const;
    bool hasPrefix(std::string_view prefix) const;

    const char* className() const override;
    bool isEqual(const NSObject* other) const override;
    std::string description() const override { return mUtf8; }

private:
    std::string mUtf8;
    size_t mLength16 = 0;  // UTF-16 length, counted once: the text never changes
    friend const NSString* NSStringLiteral(const char* utf8);
};

// [any thread]; locks the table briefly. An immortal string for a literal,
// interned: the same text gives the same object.
const NSString* NSStringLiteral(const char* utf8);
#define NSSTR(literal) NSStringLiteral(literal)
