/*
 * Checks the C-style Core Foundation calls, which work on the same objects as the NS classes, so a
 * CFStringRef answers retainCount directly. Whatever a Create call returns starts with one count
 * owned by the caller and needs a matching CFRelease. Failure is reported through false or null
 * results, not exceptions.
 */
#include "foundation/CoreFoundation.h"

#include "TestSupport.h"

#include <cmath>

namespace {

TEST(CoreFoundation, Strings) {
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "Reference Pitch", kCFStringEncodingUTF8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->retainCount(), 1);
    EXPECT_EQ(CFStringGetLength(s), 15);
    char buf[16];
    EXPECT_TRUE(CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8));  // exactly fits with its NUL
    EXPECT_STREQ(buf, "Reference Pitch");
    // The text is 15 characters, so with its NUL it needs 16 bytes and a size of 15 is refused.
    EXPECT_FALSE(CFStringGetCString(s, buf, 15, kCFStringEncodingUTF8));
    CFRetain(s);
    EXPECT_EQ(s->retainCount(), 2);
    CFRelease(s);
    CFRelease(s);

    // These two UTF-8 bytes are the single character U+00B1, so the length is 1. ASCII cannot hold
    // it in either direction: reading it out gives false and creating from it gives null.
    CFStringRef sign = CFStringCreateWithCString(nullptr, "\xC2\xB1", kCFStringEncodingUTF8);
    EXPECT_EQ(CFStringGetLength(sign), 1);
    EXPECT_FALSE(CFStringGetCString(sign, buf, sizeof buf, kCFStringEncodingASCII));
    CFRelease(sign);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xC2\xB1", kCFStringEncodingASCII), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xFF", kCFStringEncodingUTF8), nullptr);
    CFRetain(nullptr);
    CFRelease(nullptr);
    // Equal literals give the same pointer, so they can be compared by address.
    EXPECT_EQ(CFSTR("x"), CFSTR("x"));
}

TEST(CoreFoundation, Numbers) {
    const int32_t i32 = -7;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &i32);
    double d = 0;
    EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat64Type, &d));
    EXPECT_EQ(d, -7.0);
    CFRelease(n);

    const float f = 440.5f;
    CFNumberRef fn = CFNumberCreate(nullptr, kCFNumberFloat32Type, &f);
    float back = 0;
    EXPECT_TRUE(CFNumberGetValue(fn, kCFNumberFloat32Type, &back));
    EXPECT_EQ(floatBits(back), floatBits(f));
    int32_t truncated = 0;
    EXPECT_FALSE(CFNumberGetValue(fn, kCFNumberSInt32Type, &truncated));  // lossy, still converted
    EXPECT_EQ(truncated, 440);
    CFRelease(fn);

    // One third has no exact float, so the call returns false yet still stores the nearest float.
    const double third = 1.0 / 3.0;
    CFNumberRef dn = CFNumberCreate(nullptr, kCFNumberFloat64Type, &third);
    float asFloat = 0;
    EXPECT_FALSE(CFNumberGetValue(dn, kCFNumberFloat32Type, &asFloat));
    EXPECT_EQ(asFloat, static_cast<float>(third));
    CFRelease(dn);

    // 2^53 + 1 is the first positive whole number a double cannot hold. The 64-bit read is exact,
    // while the double and 32-bit reads must report a loss.
    const int64_t big = (int64_t(1) << 53) + 1;
    CFNumberRef bn = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
    int64_t bigBack = 0;
    EXPECT_TRUE(CFNumberGetValue(bn, kCFNumberSInt64Type, &bigBack));
    EXPECT_EQ(bigBack, big);
    EXPECT_FALSE(CFNumberGetValue(bn, kCFNumberFloat64Type, &d));
    int32_t small = 0;
    EXPECT_FALSE(CFNumberGetValue(bn, kCFNumberSInt32Type, &small));
    CFRelease(bn);
}

TEST(CoreFoundation, DictionariesDataAndArrays) {
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
    const int32_t v = 3;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
    CFDictionarySetValue(dict, CFSTR("Transpose"), n);
    EXPECT_EQ(n->retainCount(), 2);
    // Gives up the creator's count. The dictionary's own retain keeps n alive for the pointer
    // comparison that follows.
    CFRelease(n);
    EXPECT_EQ(CFDictionaryGetCount(dict), 1);
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("Transpose")), n);
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("Tonic")), nullptr);

    const uint8_t bytes[] = {1, 2, 3};
    CFDataRef data = CFDataCreate(nullptr, bytes, 3);
    EXPECT_EQ(CFDataGetLength(data), 3);
    EXPECT_EQ(CFDataGetBytePtr(data)[2], 3);
    EXPECT_NE(CFDataGetBytePtr(data), bytes);
    CFDictionarySetValue(dict, CFSTR("data"), data);
    CFRelease(data);

    auto array = NSArray::array();
    array->addObject(const_cast<NSString*>(CFSTR("a")));
    // A borrowed pointer: the Ref still owns the array, so it gets no CFRelease, unlike dict at
    // the end.
    CFArrayRef a = array.get();
    EXPECT_EQ(CFArrayGetCount(a), 1);
    EXPECT_EQ(CFArrayGetValueAtIndex(a, 0), CFSTR("a"));
    // An index past the end or below zero gives null here, whereas objectAtIndex throws.
    EXPECT_EQ(CFArrayGetValueAtIndex(a, 1), nullptr);
    EXPECT_EQ(CFArrayGetValueAtIndex(a, -1), nullptr);
    CFRelease(dict);
}

}  // namespace
