#pragma once
// Points, sizes and rectangles in the toolkit's coordinates: origin at the
// bottom-left, y up, one unit per point (and per pixel: drawing is at 1x).
// [pure] Every function here.
#include <cmath>
#include <string>

typedef double CGFloat;
typedef long NSInteger;
typedef unsigned long NSUInteger;

struct NSPoint {
    CGFloat x = 0, y = 0;
    bool operator==(const NSPoint&) const = default;
};
struct NSSize {
    CGFloat width = 0, height = 0;
    bool operator==(const NSSize&) const = default;
};
struct NSRect {
    NSPoint origin;
    NSSize size;
    bool operator==(const NSRect&) const = default;
};

inline constexpr NSPoint NSZeroPoint{};
inline constexpr NSSize NSZeroSize{};
inline constexpr NSRect NSZeroRect{};

inline NSPoint NSMakePoint(CGFloat x, CGFloat y) { return {x, y}; }
inline NSSize NSMakeSize(CGFloat w, CGFloat h) { return {w, h}; }
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return {{x, y}, {w, h}}; }

inline CGFloat NSMinX(const NSRect& r) { return r.origin.x; }
inline CGFloat NSMinY(const NSRect& r) { return r.origin.y; }
inline CGFloat NSMaxX(const NSRect& r) { return r.origin.x + r.size.width; }
inline CGFloat NSMaxY(const NSRect& r) { return r.origin.y + r.size.height; }
inline CGFloat NSMidX(const NSRect& r) { return r.origin.x + r.size.width * 0.5; }
inline CGFloat NSMidY(const NSRect& r) { return r.origin.y + r.size.height * 0.5; }
inline CGFloat NSWidth(const NSRect& r) { return r.size.width; }
inline CGFloat NSHeight(const NSRect& r) { return r.size.height; }

// Empty: no area (zero or negative width or height, or not a number).
inline bool NSIsEmptyRect(const NSRect& r) { return !(r.size.width > 0 && r.size.height > 0); }
// Finite origin and size, size not negative: a frame a view can have.
inline bool NSIsValidFrame(const NSRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height) && r.size.width >= 0 && r.size.height >= 0;
}

NSRect NSIntersectionRect(const NSRect& a, const NSRect& b);  // NSZeroRect when they do not meet
NSRect NSUnionRect(const NSRect& a, const NSRect& b);         // an empty operand is ignored
bool NSContainsRect(const NSRect& outer, const NSRect& inner);
bool NSPointInRect(const NSPoint& p, const NSRect& r);      // min edges in, max edges out
NSRect NSInsetRect(const NSRect& r, CGFloat dx, CGFloat dy);
NSRect NSOffsetRect(const NSRect& r, CGFloat dx, CGFloat dy);
NSRect NSIntegralRect(const NSRect& r);  // smallest whole-number rectangle that holds r
std::string NSStringFromRect(const NSRect& r);  // "{{x, y}, {w, h}}"
