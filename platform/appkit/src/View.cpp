/*
 * Maintains the tree of views: their frames, parent and window links, redraw marks, decoration,
 * coordinate conversion and hit testing. A parent holds references to its subviews, while
 * mSuperview and mWindow are plain back pointers that must be reset when a view moves or its
 * parent goes away. A change of looks goes through setNeedsDisplay to invalidateInWindow, which
 * clips the area on its way up the tree and hands it to the window, to be painted at a later
 * display. Frames are relative to the parent, and later subviews lie on top.
 */
#include "appkit/View.h"

#include "appkit/ClassRegistry.h"
#include "appkit/Window.h"

#include "ControlStyle.h"

#include <algorithm>

NSView* NSView::initWithFrame(const NSRect& frame) {
    if (!NSIsValidFrame(frame)) return nullptr;
    mFrame = frame;
    return this;
}

NSView::~NSView() {
    // A subview may outlive its parent when someone else holds a reference, so its back pointers
    // are cleared here rather than left dangling.
    for (const Ref<NSView>& v : mSubviews) {
        v->mSuperview = nullptr;
        v->setWindowRecursive(nullptr);
    }
}

void NSView::setFrame(const NSRect& frame) {
    if (!NSIsValidFrame(frame) || frame == mFrame) return;
    // The area at the old frame is marked before the move and the new one after it; otherwise the
    // old picture would stay behind.
    invalidateInWindow(bounds());
    mFrame = frame;
    setNeedsDisplay(true);
}

void NSView::addSubview(NSView* view) {
    if (!view || view == this) return;
    for (const NSView* a = mSuperview; a; a = a->mSuperview)
        if (a == view) return;  // would make a cycle
    // Removing the view from its old parent may drop the last other reference. Adding a view that
    // is already a subview here moves it to the end of the list, and so to the top.
    Ref<NSView> keep = Ref<NSView>::retain(view);
    view->removeFromSuperview();
    mSubviews.push_back(keep);
    view->mSuperview = this;
    view->setWindowRecursive(mWindow);
    view->setNeedsDisplay(true);
}

void NSView::removeFromSuperview() {
    NSView* parent = mSuperview;
    if (!parent) return;
    // Must come before the links are cut, since the area is worked out by walking mSuperview up to
    // the window.
    invalidateInWindow(bounds());
    Ref<NSView> keep = Ref<NSView>::retain(this);  // the erase below may hold the last reference
    auto& list = parent->mSubviews;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<NSView>& v) { return v.get() == this; }),
               list.end());
    mSuperview = nullptr;
    setWindowRecursive(nullptr);
}

void NSView::setWindowRecursive(NSWindow* window) {
    mWindow = window;
    for (const Ref<NSView>& v : mSubviews) v->setWindowRecursive(window);
}

void NSView::drawRect(const NSRect&) {}

void NSView::setNeedsDisplay(bool flag) {
    mNeedsDisplay = flag;
    if (flag) invalidateInWindow(bounds());
}

void NSView::setNeedsDisplayInRect(const NSRect& rect) {
    const NSRect r = NSIntersectionRect(rect, bounds());
    if (NSIsEmptyRect(r)) return;
    mNeedsDisplay = true;
    invalidateInWindow(r);
}

void NSView::invalidateInWindow(const NSRect& rectInSelf) {
    if (!mWindow) return;
    // Only the part inside every ancestor shows.
    NSRect r = rectInSelf;
    const NSView* v = this;
    while (v) {
        // Clips in the view's own coordinates, then shifts to its parent's. With bounds starting
        // at zero, a 50 x 50 view at (10, 20) in a content view of 40 x 100 at the origin gives
        // (10, 20, 50, 50), then (10, 20, 30, 50).
        r = NSIntersectionRect(r, v->bounds());
        if (NSIsEmptyRect(r)) return;
        r = NSOffsetRect(r, v->mFrame.origin.x, v->mFrame.origin.y);
        v = v->mSuperview;
    }
    mWindow->invalidateRect(r);
}

void NSView::displayIfNeeded() {
    if (mWindow) mWindow->displayIfNeeded();
}

void NSView::setHidden(bool hidden) {
    if (hidden == mHidden) return;
    // Needed for hiding and showing alike; invalidateInWindow does not look at mHidden, so the
    // order of these two lines is free.
    invalidateInWindow(bounds());
    mHidden = hidden;
}

NSView* NSView::viewWithIdentifier(std::string_view identifier) const {
    if (mIdentifier == identifier) return const_cast<NSView*>(this);
    for (const Ref<NSView>& v : mSubviews)
        if (NSView* found = v->viewWithIdentifier(identifier)) return found;
    return nullptr;
}

void NSView::setBackgroundColor(const NSColor* colour) {
    mBackground = Ref<NSColor>::retain(const_cast<NSColor*>(colour));
    setNeedsDisplay(true);
}

void NSView::setBorderColor(const NSColor* colour) {
    mBorder = Ref<NSColor>::retain(const_cast<NSColor*>(colour));
    setNeedsDisplay(true);
}

void NSView::setCornerRadius(CGFloat radius) {
    mCornerRadius = std::isfinite(radius) && radius > 0 ? radius : 0;
    setNeedsDisplay(true);
}

bool NSView::fillsOpaquely() const {
    // NSWindow leaves out its own background behind such a view. Rounded corners or a frame off
    // whole points would let what lies beneath show at the edges.
    return mBackground && mBackground->alphaComponent() >= 1.0 && !(mCornerRadius > 0) &&
           NSIntegralRect(mFrame) == mFrame;
}

void NSView::drawDecoration() const {
    if (!mBackground && !mBorder) return;
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    if (!c) return;
    cairo_t* cr = c->cairo();
    const NSRect d = c->deviceRect(bounds());
    cairo_save(cr);
    // cairo_save does not cover the current path, so a leftover one would be filled along with
    // this shape.
    cairo_new_path(cr);
    if (mBackground) {
        if (mCornerRadius > 0) appkit_internal::style::roundedRectPath(cr, d, mCornerRadius);
        else cairo_rectangle(cr, d.origin.x, d.origin.y, d.size.width, d.size.height);
        cairo_set_source_rgba(cr, mBackground->redComponent(), mBackground->greenComponent(),
                              mBackground->blueComponent(), mBackground->alphaComponent());
        cairo_fill(cr);
    }
    if (mBorder) {
        // A one-point line centred half a point inside: crisp at 1x.
        const NSRect in = NSInsetRect(d, 0.5, 0.5);
        // The radius shrinks with the half-point inset, so the line runs parallel to the edge of
        // the fill: 6 becomes 5.5.
        if (mCornerRadius > 0) appkit_internal::style::roundedRectPath(cr, in, std::max<CGFloat>(0, mCornerRadius - 0.5));
        else cairo_rectangle(cr, in.origin.x, in.origin.y, in.size.width, in.size.height);
        cairo_set_line_width(cr, 1.0);
        cairo_set_source_rgba(cr, mBorder->redComponent(), mBorder->greenComponent(), mBorder->blueComponent(),
                              mBorder->alphaComponent());
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

NSPoint NSView::convertPointToWindow(NSPoint p) const {
    for (const NSView* v = this; v; v = v->mSuperview) {
        p.x += v->mFrame.origin.x;
        p.y += v->mFrame.origin.y;
    }
    return p;
}

NSRect NSView::convertRectToWindow(const NSRect& r) const {
    return NSRect{convertPointToWindow(r.origin), r.size};
}

NSPoint NSView::convertPointFromWindow(NSPoint p) const {
    // Conversion is a pure shift, so taking away this view's origin in the window reverses it:
    // with the origin at (30, 40), (35, 50) becomes (5, 10).
    const NSPoint o = convertPointToWindow(NSZeroPoint);
    return NSMakePoint(p.x - o.x, p.y - o.y);
}

NSView* NSView::hitTest(NSPoint pointInSuperview) {
    if (mHidden || !NSPointInRect(pointInSuperview, mFrame)) return nullptr;
    const NSPoint local = NSMakePoint(pointInSuperview.x - mFrame.origin.x, pointInSuperview.y - mFrame.origin.y);
    // Goes from last to first because later subviews are drawn on top. A subview's part outside
    // this frame is never reached, as the test above has already failed there.
    for (auto it = mSubviews.rbegin(); it != mSubviews.rend(); ++it)
        if (NSView* hit = (*it)->hitTest(local)) return hit;
    return this;
}

void NSView::inspectState(NSDictionary* state) const {
    state->setObject(make<NSString>(ClassRegistry::classNameOf(this)).get(), "class");
    auto frame = NSArray::array();
    for (CGFloat v : {mFrame.origin.x, mFrame.origin.y, mFrame.size.width, mFrame.size.height})
        frame->addObject(NSNumber::numberWithDouble(v).get());
    state->setObject(frame.get(), "frame");
    state->setObject(NSNumber::numberWithBool(mHidden).get(), "hidden");
}

const char* NSView::className() const { return "NSView"; }
