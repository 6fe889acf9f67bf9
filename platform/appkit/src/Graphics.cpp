/*
 * Provides colours and a per-thread stack of drawing contexts over cairo image surfaces. A Scope
 * creates a context, pushes it, and removes it when destroyed; meanwhile NSColor::set() and the
 * rectangle fills work on the top of the stack. View coordinates have y growing upwards and
 * cairo's downwards, so rectangles pass through deviceRect() before they are drawn, while a
 * Scope's clip rectangles must already be in device coordinates.
 */
#include "appkit/Graphics.h"

#include <algorithm>
#include <cstdio>

namespace {
// The drawing thread's: each main thread (the process's, or a bound
// MainContext's) draws its own windows.
std::vector<NSGraphicsContext*>& focusStack() {
    thread_local std::vector<NSGraphicsContext*> stack;
    return stack;
}

CGFloat clamp01(CGFloat v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN -> 0

NSColor* shared(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    // Lives for the process: callers never release shared colours.
    return NSColor::colorWithRed(r, g, b, a).leak();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Each of these colours is created on its first call, and later calls return the same pointer.
NSColor* NSColor::clearColor() { static NSColor* c = shared(0, 0, 0, 0); return c; }
NSColor* NSColor::blackColor() { static NSColor* c = shared(0, 0, 0, 1); return c; }
NSColor* NSColor::whiteColor() { static NSColor* c = shared(1, 1, 1, 1); return c; }
NSColor* NSColor::grayColor() { static NSColor* c = shared(0.5, 0.5, 0.5, 1); return c; }
NSColor* NSColor::redColor() { static NSColor* c = shared(1, 0, 0, 1); return c; }
NSColor* NSColor::greenColor() { static NSColor* c = shared(0, 1, 0, 1); return c; }
NSColor* NSColor::yellowColor() { static NSColor* c = shared(1, 1, 0, 1); return c; }
NSColor* NSColor::textColor() { static NSColor* c = shared(0.91, 0.93, 0.95, 1); return c; }
NSColor* NSColor::secondaryTextColor() { static NSColor* c = shared(0.55, 0.59, 0.64, 1); return c; }
NSColor* NSColor::controlBackgroundColor() { static NSColor* c = shared(0.16, 0.18, 0.21, 1); return c; }

Ref<NSColor> NSColor::colorWithRed(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    return Ref<NSColor>::adopt(new NSColor(clamp01(r), clamp01(g), clamp01(b), clamp01(a)));
}

Ref<NSColor> NSColor::colorWithHexString(std::string_view hex) {
    if (hex.empty() || hex[0] != '#' || (hex.size() != 7 && hex.size() != 9)) return nullptr;
    // Alpha starts at 255, so the seven-character form gives an opaque colour.
    int v[4] = {0, 0, 0, 255};
    // Steps over digit pairs after the '#': "#ff8000" is read at i = 0, 2 and 4 and gives 255, 128
    // and 0. The lengths accepted above are odd, which keeps i + 2 inside the string.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i + 1]), lo = hexDigit(hex[i + 2]);
        if (hi < 0 || lo < 0) return nullptr;
        v[i / 2] = hi * 16 + lo;
    }
    return colorWithRed(v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0);
}

Ref<NSColor> NSColor::colorWithAlphaComponent(CGFloat a) const { return colorWithRed(mR, mG, mB, a); }

std::string NSColor::hexString() const {
    // Rounding to the nearest value brings a parsed colour back to the same digits, where cutting
    // off could lose one to floating-point error.
    auto byte = [](CGFloat v) { return static_cast<int>(std::lround(v * 255.0)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(mR), byte(mG), byte(mB), byte(mA));
    return buf;
}

void NSColor::set() const {
    if (NSGraphicsContext* c = NSGraphicsContext::currentContext()) c->setFillColor(this);
}

const char* NSColor::className() const { return "NSColor"; }

// Components are compared exactly, so 0.5 and a parsed 80 (128 / 255) are different colours.
bool NSColor::isEqual(const NSObject* other) const {
    const NSColor* o = as<NSColor>(other);
    return o && o->mR == mR && o->mG == mG && o->mB == mB && o->mA == mA;
}

// ---------------------------------------------------------------------------

NSGraphicsContext* NSGraphicsContext::currentContext() {
    auto& s = focusStack();
    return s.empty() ? nullptr : s.back();
}

// A rectangle's top edge in the view becomes its y on the device. On a target 100 high with the
// origin at 0, y 10 and height 20 give 100 - 30 = 70.
NSRect NSGraphicsContext::deviceRect(const NSRect& r) const {
    const CGFloat x = mOrigin.x + r.origin.x;
    const CGFloat yUp = mOrigin.y + r.origin.y;
    return NSMakeRect(x, mTargetSize.height - (yUp + r.size.height), r.size.width, r.size.height);
}

NSPoint NSGraphicsContext::devicePoint(const NSPoint& p) const {
    return NSMakePoint(mOrigin.x + p.x, mTargetSize.height - (mOrigin.y + p.y));
}

// A null colour means black, so the fills can use fillColor() without checking it.
void NSGraphicsContext::setFillColor(const NSColor* c) {
    mFill = Ref<NSColor>::retain(const_cast<NSColor*>(c ? c : NSColor::blackColor()));
}

NSGraphicsContext::Scope::Scope(cairo_surface_t* surface, NSPoint origin, const std::vector<NSRect>& deviceClip)
    : mContext(new NSGraphicsContext()) {
    mContext->mCairo = cairo_create(surface);
    mContext->mOrigin = origin;
    // Read with the image-surface calls, so the surface must be an image surface; the height is
    // what y is flipped against.
    mContext->mTargetSize = NSMakeSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    mContext->mFill = Ref<NSColor>::retain(NSColor::blackColor());
    // An empty list means no clip at all, not that everything is clipped away. Several rectangles
    // form one path, so drawing reaches any of them.
    if (!deviceClip.empty()) {
        cairo_new_path(mContext->mCairo);
        for (const NSRect& r : deviceClip) cairo_rectangle(mContext->mCairo, r.origin.x, r.origin.y, r.size.width, r.size.height);
        cairo_clip(mContext->mCairo);
    }
    focusStack().push_back(mContext);
}

// Searches for its own context, so scopes that end out of order do not remove each other's. The
// stack is thread-local, so a Scope must end on the thread that created it.
NSGraphicsContext::Scope::~Scope() {
    auto& s = focusStack();
    auto it = std::find(s.begin(), s.end(), mContext);
    if (it != s.end()) s.erase(it);
    cairo_destroy(mContext->mCairo);
    delete mContext;
}

// ---------------------------------------------------------------------------

static cairo_operator_t cairoOperator(NSCompositingOperation op) {
    switch (op) {
        case NSCompositeClear: return CAIRO_OPERATOR_CLEAR;
        case NSCompositeCopy: return CAIRO_OPERATOR_SOURCE;
        case NSCompositeSourceOver: return CAIRO_OPERATOR_OVER;
    }
    return CAIRO_OPERATOR_OVER;
}

void NSRectFillUsingOperation(const NSRect& rect, NSCompositingOperation op) {
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    // Operations after NSCompositeSourceOver have no counterpart in cairoOperator() and draw
    // nothing, where its fallback would blend.
    if (!c || NSIsEmptyRect(rect) || op > NSCompositeSourceOver) return;
    cairo_t* cr = c->cairo();
    const NSRect d = c->deviceRect(rect);
    const NSColor* f = c->fillColor();
    cairo_save(cr);
    // cairo_save() does not cover the path, so whatever an earlier caller left in it is dropped
    // here.
    cairo_new_path(cr);
    cairo_rectangle(cr, d.origin.x, d.origin.y, d.size.width, d.size.height);
    cairo_set_source_rgba(cr, f->redComponent(), f->greenComponent(), f->blueComponent(), f->alphaComponent());
    cairo_set_operator(cr, cairoOperator(op));
    cairo_fill(cr);
    cairo_restore(cr);
}

// Copy replaces the pixels, alpha included, so filling with clearColor() erases where source-over
// would change nothing.
void NSRectFill(const NSRect& rect) { NSRectFillUsingOperation(rect, NSCompositeCopy); }

void NSFrameRect(const NSRect& r) {
    if (NSIsEmptyRect(r)) return;
    // One point, or less for a thin rectangle so that opposite edges do not overlap: a 10 by 1
    // rectangle gets edges of 0.5.
    const CGFloat w = std::min<CGFloat>(1.0, std::min(r.size.width, r.size.height) / 2);
    NSRectFillUsingOperation(NSMakeRect(NSMinX(r), NSMinY(r), NSWidth(r), w), NSCompositeSourceOver);
    NSRectFillUsingOperation(NSMakeRect(NSMinX(r), NSMaxY(r) - w, NSWidth(r), w), NSCompositeSourceOver);
    // The side strips leave out the corners, which the two strips above already cover; painted
    // twice, a translucent colour would show darker there.
    NSRectFillUsingOperation(NSMakeRect(NSMinX(r), NSMinY(r) + w, w, NSHeight(r) - 2 * w), NSCompositeSourceOver);
    NSRectFillUsingOperation(NSMakeRect(NSMaxX(r) - w, NSMinY(r) + w, w, NSHeight(r) - 2 * w), NSCompositeSourceOver);
}
