#pragma once
// Colours, fills and the drawing focus. Drawing goes to the current graphics
// context: the image that has the focus (NSImage::lockFocus) or the window
// area of the view being drawn. Without a context, drawing does nothing.
// [main thread]: the focus stack is the main thread's.
#include "appkit/Geometry.h"
#include "foundation/Foundation.h"
#include <cairo.h>
#include <vector>

enum NSCompositingOperation : NSUInteger {
    NSCompositeClear = 0,       // destination becomes transparent
    NSCompositeCopy = 1,        // source replaces destination (cairo SOURCE)
    NSCompositeSourceOver = 2,  // source blends over destination (cairo OVER)
};

class NSColor : public NSObject {
public:
    // Shared colours; never released by the caller.
    static NSColor* clearColor();
    static NSColor* blackColor();
    static NSColor* whiteColor();
    static NSColor* grayColor();
    static NSColor* redColor();
    static NSColor* greenColor();
    static NSColor* yellowColor();
    static NSColor* textColor();           // light text on the dark panel
    static NSColor* secondaryTextColor();  // captions
    static NSColor* controlBackgroundColor();

    // Components 0..1, not premultiplied; clamped.
    static Ref<NSColor> colorWithRed(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1.0);
    // "#rrggbb" or "#rrggbbaa"; nullptr when malformed.
    static Ref<NSColor> colorWithHexString(std::string_view hex);

    CGFloat redComponent() const { return mR; }
    CGFloat greenComponent() const { return mG; }
    CGFloat blueComponent() const { return mB; }
    CGFloat alphaComponent() const { return mA; }
    Ref<NSColor> colorWithAlphaComponent(CGFloat a) const;
    std::string hexString() const;  // "#rrggbbaa"

    // Makes this the current context's fill colour (nothing without a context).
    void set() const;
    void setFill() const { set(); }

    const char* className() const override;
    bool isEqual(const NSObject* other) const override;
    std::string description() const override { return hexString(); }

private:
    NSColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a) : mR(r), mG(g), mB(b), mA(a) {}
    CGFloat mR, mG, mB, mA;
};

// Fills with the current colour, replacing the pixels (alpha included).
void NSRectFill(const NSRect& rect);
void NSRectFillUsingOperation(const NSRect& rect, NSCompositingOperation op);
// A one-point border just inside rect, in the current colour, blended.
void NSFrameRect(const NSRect& rect);

class NSGraphicsContext {
public:
    // nullptr when nothing has the focus.
    static NSGraphicsContext* currentContext();

    cairo_t* cairo() const { return mCairo; }
    // The one flip: a rectangle or point in the focused view's or image's
    // coordinates (y up) to cairo device coordinates of the target (y down).
    NSRect deviceRect(const NSRect& r) const;
    NSPoint devicePoint(const NSPoint& p) const;
    NSSize targetSize() const { return mTargetSize; }

    NSColor* fillColor() const { return mFill.get(); }
    void setFillColor(const NSColor* c);

    // Makes a context current for the scope's life: drawing goes into `surface`
    // (an ARGB32 image surface), with the toolkit origin at `origin` (in the
    // surface's own y-up coordinates), clipped to `clip` (device rectangles;
    // empty: no clip). Scopes nest; the innermost is current.
    class Scope {
    public:
        Scope(cairo_surface_t* surface, NSPoint origin = NSZeroPoint,
              const std::vector<NSRect>& deviceClip = {});
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        NSGraphicsContext* context() const { return mContext; }
    private:
        NSGraphicsContext* mContext;
    };

private:
    NSGraphicsContext() = default;
    cairo_t* mCairo = nullptr;
    NSSize mTargetSize;
    NSPoint mOrigin;
    Ref<NSColor> mFill;
    friend class Scope;
};
