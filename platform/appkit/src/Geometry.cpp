/*
 * Intersects, joins, tests, moves and rounds rectangles held as an origin and a size, returning
 * new values and keeping no state.
 */
#include "appkit/Geometry.h"

#include "foundation/String.h"

#include <algorithm>

NSRect NSIntersectionRect(const NSRect& a, const NSRect& b) {
    const CGFloat x0 = std::max(NSMinX(a), NSMinX(b));
    const CGFloat y0 = std::max(NSMinY(a), NSMinY(b));
    const CGFloat x1 = std::min(NSMaxX(a), NSMaxX(b));
    const CGFloat y1 = std::min(NSMaxY(a), NSMaxY(b));
    // Rectangles that only touch share no area and give NSZeroRect; a comparison with NaN fails
    // and ends here too.
    if (!(x1 > x0 && y1 > y0)) return NSZeroRect;
    return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}

NSRect NSUnionRect(const NSRect& a, const NSRect& b) {
    // An empty rectangle adds nothing, so its origin does not stretch the union.
    if (NSIsEmptyRect(a)) return NSIsEmptyRect(b) ? NSZeroRect : b;
    if (NSIsEmptyRect(b)) return a;
    const CGFloat x0 = std::min(NSMinX(a), NSMinX(b));
    const CGFloat y0 = std::min(NSMinY(a), NSMinY(b));
    const CGFloat x1 = std::max(NSMaxX(a), NSMaxX(b));
    const CGFloat y1 = std::max(NSMaxY(a), NSMaxY(b));
    return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}

bool NSContainsRect(const NSRect& outer, const NSRect& inner) {
    return !NSIsEmptyRect(inner) && NSMinX(inner) >= NSMinX(outer) && NSMinY(inner) >= NSMinY(outer) &&
           NSMaxX(inner) <= NSMaxX(outer) && NSMaxY(inner) <= NSMaxY(outer);
}

// The lower edges belong to the rectangle and the upper ones do not, so a point on the border
// between two neighbours is in just one of them.
bool NSPointInRect(const NSPoint& p, const NSRect& r) {
    return p.x >= NSMinX(r) && p.x < NSMaxX(r) && p.y >= NSMinY(r) && p.y < NSMaxY(r);
}

// Negative amounts enlarge. Nothing is clamped: a width of 4 inset by 3 becomes -2.
NSRect NSInsetRect(const NSRect& r, CGFloat dx, CGFloat dy) {
    return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}

NSRect NSOffsetRect(const NSRect& r, CGFloat dx, CGFloat dy) {
    return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

// Rounds the edges outwards, not the size: x 0.5 with width 1 spans 0.5 to 1.5 and becomes 0 to 2,
// width 2.
NSRect NSIntegralRect(const NSRect& r) {
    if (NSIsEmptyRect(r)) return NSZeroRect;
    const CGFloat x0 = std::floor(NSMinX(r)), y0 = std::floor(NSMinY(r));
    const CGFloat x1 = std::ceil(NSMaxX(r)), y1 = std::ceil(NSMaxY(r));
    return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}

std::string NSStringFromRect(const NSRect& r) {
    return NSString::stringWithFormat("{{%g, %g}, {%g, %g}}", r.origin.x, r.origin.y, r.size.width, r.size.height)
        ->UTF8String();
}
