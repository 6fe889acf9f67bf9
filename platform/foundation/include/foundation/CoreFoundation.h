#pragma once
// The C-style names of the same objects ("toll-free"): a CFStringRef is an
// NSString*, CFRelease is release. Used by the unit and the Audio Unit kit,
// which are written against CoreFoundation.
// [any thread], as the objects they name.
#include "foundation/Bundle.h"
#include "foundation/Collections.h"
#include "foundation/RunLoop.h"
#include <cstdint>

typedef const NSObject* CFTypeRef;
typedef const NSString* CFStringRef;
typedef const NSURL* CFURLRef;
typedef NSBundle* CFBundleRef;
typedef const NSDictionary* CFDictionaryRef;
typedef NSDictionary* CFMutableDictionaryRef;
typedef const NSArray* CFArrayRef;
typedef const NSNumber* CFNumberRef;
typedef const NSData* CFDataRef;
typedef const void* CFAllocatorRef;
typedef long CFIndex;
typedef uint32_t CFStringEncoding;
typedef unsigned char Boolean;
#define kCFAllocatorDefault nullptr
enum : CFStringEncoding { kCFStringEncodingASCII = 0x0600, kCFStringEncodingUTF8 = 0x08000100 };

#define CFSTR(literal) (static_cast<CFStringRef>(NSStringLiteral(literal)))

CFTypeRef CFRetain(CFTypeRef obj);  // nullptr-tolerant
void CFRelease(CFTypeRef obj);      // nullptr-tolerant

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cstr, CFStringEncoding enc);  // +1
// Copies NUL-terminated text into buf; false when it does not fit or cannot be encoded.
Boolean CFStringGetCString(CFStringRef s, char* buf, CFIndex bufferSize, CFStringEncoding enc);
CFIndex CFStringGetLength(CFStringRef s);

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef identifier);  // not retained
CFURLRef CFBundleCopyResourceURL(CFBundleRef b, CFStringRef name, CFStringRef type, CFStringRef subDir);  // +1 or nullptr
CFStringRef CFBundleGetIdentifier(CFBundleRef b);
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef b);
enum { kCFURLPOSIXPathStyle = 0 };
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, int pathStyle);  // +1

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity, const void*, const void*);  // +1
const void* CFDictionaryGetValue(CFDictionaryRef d, const void* key);  // key: CFStringRef
void CFDictionarySetValue(CFMutableDictionaryRef d, const void* key, const void* value);
CFIndex CFDictionaryGetCount(CFDictionaryRef d);

enum CFNumberType { kCFNumberSInt32Type = 3, kCFNumberSInt64Type = 4, kCFNumberFloat32Type = 5, kCFNumberFloat64Type = 6 };
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr);  // +1
// false when the value does not fit the type exactly (it is still converted).
Boolean CFNumberGetValue(CFNumberRef n, CFNumberType type, void* valuePtr);

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length);  // +1
const uint8_t* CFDataGetBytePtr(CFDataRef d);
CFIndex CFDataGetLength(CFDataRef d);

CFIndex CFArrayGetCount(CFArrayRef a);
const void* CFArrayGetValueAtIndex(CFArrayRef a, CFIndex i);
