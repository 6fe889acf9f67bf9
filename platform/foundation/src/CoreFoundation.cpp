/*
 * Offers C functions in the Core Foundation style over the NS classes: they check their arguments,
 * forward to the object's method and convert the result. Null arguments are answered with null,
 * false, zero or no action. Results of the Create and Copy functions carry a reference that the
 * caller must give back with CFRelease; those of the Get functions are borrowed.
 */
#include "foundation/CoreFoundation.h"

#include "Utf.h"

#include <cmath>
#include <cstring>

CFTypeRef CFRetain(CFTypeRef obj) {
    if (obj != nullptr) const_cast<NSObject*>(obj)->retain();
    return obj;
}

void CFRelease(CFTypeRef obj) {
    if (obj != nullptr) const_cast<NSObject*>(obj)->release();
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cstr, CFStringEncoding enc) {
    if (cstr == nullptr) return nullptr;
    const std::string_view v(cstr);
    // ASCII text must be pure ASCII, UTF-8 must be well formed, and any other encoding gives null.
    if (enc == kCFStringEncodingASCII ? !utf::isAscii(v) : (enc != kCFStringEncodingUTF8 || !utf::valid(v)))
        return nullptr;
    return new NSString(std::string(v));
}

Boolean CFStringGetCString(CFStringRef s, char* buf, CFIndex bufferSize, CFStringEncoding enc) {
    if (s == nullptr || buf == nullptr || bufferSize <= 0) return false;
    const std::string& text = s->UTF8String();
    if (enc == kCFStringEncodingASCII ? !utf::isAscii(text) : enc != kCFStringEncodingUTF8) return false;
    // The terminator needs room too: "abc" takes a bufferSize of 4. Text that does not fit is not
    // cut short, and buf is left untouched.
    if (text.size() + 1 > static_cast<size_t>(bufferSize)) return false;
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return true;
}

CFIndex CFStringGetLength(CFStringRef s) { return s ? static_cast<CFIndex>(s->length()) : 0; }

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier) {
    return identifier ? NSBundle::bundleWithIdentifier(identifier->view()) : nullptr;
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef b, CFStringRef name, CFStringRef type, CFStringRef subDir) {
    if (b == nullptr || name == nullptr) return nullptr;
    Ref<NSURL> url = b->URLForResource(name->view(), type ? type->view() : std::string_view(),
                                       subDir ? subDir->view() : std::string_view());
    return url.leak();
}

CFStringRef CFBundleGetIdentifier(CFBundleRef b) { return b ? b->bundleIdentifier() : nullptr; }

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef b) { return b ? b->infoDictionary() : nullptr; }

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, int) { return url ? new NSString(url->path()) : nullptr; }

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const void*, const void*) {
    // The capacity and callback arguments are ignored; setObject retains the values itself.
    return new NSDictionary();
}

const void* CFDictionaryGetValue(CFDictionaryRef d, const void* key) {
    const auto* k = as<NSString>(static_cast<const NSObject*>(key));
    return d && k ? d->objectForKey(k) : nullptr;
}

void CFDictionarySetValue(CFMutableDictionaryRef d, const void* key, const void* value) {
    const auto* k = as<NSString>(static_cast<const NSObject*>(key));
    // Null values stop here because setObject throws on them.
    if (d == nullptr || k == nullptr || value == nullptr) return;
    d->setObject(const_cast<NSObject*>(static_cast<const NSObject*>(value)), k->view());
}

CFIndex CFDictionaryGetCount(CFDictionaryRef d) { return d ? static_cast<CFIndex>(d->count()) : 0; }

namespace {
// The caller's value may be unaligned.
template <class T>
T loaded(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr) {
    if (valuePtr == nullptr) return nullptr;
    switch (type) {
    case kCFNumberSInt32Type: return NSNumber::numberWithInt(loaded<int32_t>(valuePtr)).leak();
    case kCFNumberSInt64Type: return NSNumber::numberWithInt(loaded<int64_t>(valuePtr)).leak();
    case kCFNumberFloat32Type: return NSNumber::numberWithFloat(loaded<float>(valuePtr)).leak();
    case kCFNumberFloat64Type: return NSNumber::numberWithDouble(loaded<double>(valuePtr)).leak();
    }
    return nullptr;
}

// The value is stored even when it does not convert exactly; the result says whether it came
// through unchanged. A Real 2.5 read as kCFNumberSInt32Type returns false, since no integer equals
// it.
Boolean CFNumberGetValue(CFNumberRef n, CFNumberType type, void* valuePtr) {
    if (n == nullptr || valuePtr == nullptr) return false;
    const bool real = n->kind() == NSNumber::Kind::Real;
    const double d = n->doubleValue();
    const int64_t i = n->longLongValue();
    switch (type) {
    case kCFNumberSInt32Type: {
        const int32_t v = n->intValue();
        std::memcpy(valuePtr, &v, sizeof v);
        return real ? static_cast<double>(v) == d : static_cast<int64_t>(v) == i;
    }
    case kCFNumberSInt64Type: {
        std::memcpy(valuePtr, &i, sizeof i);
        // The largest int64_t, 2^63 - 1, becomes 2^63 as a double, so a Real of 2^63 could pass
        // the first test; the second rejects it.
        return real ? static_cast<double>(i) == d && d < 9223372036854775808.0 : true;
    }
    case kCFNumberFloat32Type: {
        const float v = n->floatValue();
        std::memcpy(valuePtr, &v, sizeof v);
        // NaN equals nothing, itself included, so it needs its own test. For an integer the double
        // test alone is not enough: 2^53 + 1 rounds to 2^53 on both sides, and only the comparison
        // as int64_t tells them apart.
        return real ? (static_cast<double>(v) == d || std::isnan(d))
                    : static_cast<double>(v) == static_cast<double>(i) && static_cast<int64_t>(v) == i;
    }
    case kCFNumberFloat64Type: {
        std::memcpy(valuePtr, &d, sizeof d);
        return real || (static_cast<double>(i) == d && static_cast<int64_t>(d) == i);
    }
    }
    return false;
}

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length) {
    // Null bytes with length 0 make empty data; with a positive length they are refused, as
    // dataWithBytes would answer with zeros.
    if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    return NSData::dataWithBytes(bytes, static_cast<size_t>(length)).leak();
}

const uint8_t* CFDataGetBytePtr(CFDataRef d) { return d ? static_cast<const uint8_t*>(d->bytes()) : nullptr; }

CFIndex CFDataGetLength(CFDataRef d) { return d ? static_cast<CFIndex>(d->length()) : 0; }

CFIndex CFArrayGetCount(CFArrayRef a) { return a ? static_cast<CFIndex>(a->count()) : 0; }

const void* CFArrayGetValueAtIndex(CFArrayRef a, CFIndex i) {
    // The sign is checked before the cast, which would turn -1 into a huge index.
    if (a == nullptr || i < 0 || static_cast<size_t>(i) >= a->count()) return nullptr;
    return a->objectAtIndex(static_cast<size_t>(i));
}
