/*
 * Owns a window's pixel surface and repaints the parts of it that views have marked.
 * invalidateRect gathers areas in mDirty; displayIfNeeded takes them and has drawRects fill the
 * background and walk the view tree with paintView. In deferred mode a display may just advance
 * the views' state and keep its areas in mOwed, which paintDeferred paints later. After painting,
 * the surface is flushed and the damage handler gets the rectangles. Ordering the window front or
 * out adds it to the display cycle or removes it.
 */
#include "appkit/Window.h"

#include "DisplayCycle.h"
#include "ImageSurface.h"
#include "PngCodec.h"

#include <algorithm>

namespace {
constexpr size_t kMaxDirtyRects = 32;  // beyond this, one bounding rectangle is cheaper
}  // namespace

Ref<NSWindow> NSWindow::windowWithContentSize(NSSize size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 1 || size.height < 1 ||
        size.width > 16384 || size.height > 16384)
        return nullptr;
    // Fractions round up, so 100.2 gives 101 pixels, and mSize takes the rounded values to match
    // the surface exactly.
    const int w = static_cast<int>(std::ceil(size.width)), h = static_cast<int>(std::ceil(size.height));
    cairo_surface_t* s = appkit_internal::newImageSurface(w, h);
    if (!s) return nullptr;
    auto window = Ref<NSWindow>::adopt(new NSWindow());
    window->mSurface = s;
    window->mSize = NSMakeSize(w, h);
    window->mBackground = Ref<NSColor>::retain(NSColor::blackColor());
    window->invalidateRect(NSRect{NSZeroPoint, window->mSize});
    return window;
}

NSWindow::~NSWindow() {
    // The cycle and the views know the window by plain pointer, and the content view may outlive
    // it, so both are detached before the surface goes.
    appkit_internal::DisplayCycle::remove(this);
    if (mContentView) mContentView->setWindowRecursive(nullptr);
    if (mSurface) cairo_surface_destroy(mSurface);
}

void NSWindow::setContentView(NSView* view) {
    if (view == mContentView.get()) return;
    Ref<NSView> keep = Ref<NSView>::retain(view);
    if (mContentView) mContentView->setWindowRecursive(nullptr);
    if (view) {
        view->removeFromSuperview();
        NSRect f = view->frame();
        f.origin = NSZeroPoint;
        // Set directly rather than through setFrame, which would also mark areas; the whole window
        // is invalidated below anyway.
        view->mFrame = f;
        view->setWindowRecursive(this);
    }
    mContentView = keep;
    invalidateRect(NSRect{NSZeroPoint, mSize});
}

void NSWindow::setBackgroundColor(const NSColor* colour) {
    mBackground = Ref<NSColor>::retain(const_cast<NSColor*>(colour ? colour : NSColor::blackColor()));
    invalidateRect(NSRect{NSZeroPoint, mSize});
}

namespace {

// Adds a rectangle to a list of areas, dropping what it covers; many become
// their bounding rectangle.
void addArea(std::vector<NSRect>& areas, const NSRect& r) {
    for (const NSRect& d : areas)
        if (NSContainsRect(d, r)) return;
    areas.erase(std::remove_if(areas.begin(), areas.end(), [&](const NSRect& d) { return NSContainsRect(r, d); }),
                areas.end());
    areas.push_back(r);
    // The 33rd area turns the list into one rectangle around them all, which may also cover parts
    // that nobody marked.
    if (areas.size() > kMaxDirtyRects) {
        NSRect u = NSZeroRect;
        for (const NSRect& d : areas) u = NSUnionRect(u, d);
        areas.assign(1, u);
    }
}

}  // namespace

void NSWindow::invalidateRect(const NSRect& windowRect) {
    // Rounds outwards to whole pixels: (0.5, 0.5, 1, 1) becomes (0, 0, 2, 2).
    const NSRect r = NSIntegralRect(NSIntersectionRect(windowRect, NSRect{NSZeroPoint, mSize}));
    if (NSIsEmptyRect(r)) return;
    addArea(mDirty, r);
}

void NSWindow::display() {
    mDirty.clear();
    mOwed.clear();  // the whole image is drawn now
    drawRects({NSRect{NSZeroPoint, mSize}});
}

void NSWindow::displayIfNeeded() {
    if (mDirty.empty()) return;
    std::vector<NSRect> rects;
    // Swapping empties mDirty before any drawing, so areas marked while views draw are kept for
    // the next display.
    rects.swap(mDirty);
    if (!mDeferred) {
        drawRects(rects);
        return;
    }
    // A view drawn in part would leave pixels of two states side by side,
    // which painting once later cannot reproduce: such a display is drawn now.
    if (mContentView &&
        paintView(mContentView.get(), mContentView->frame().origin, NSRect{NSZeroPoint, mSize}, rects, Pass::Probe)) {
        // Older owed areas are painted first, so that this display's pixels end up over them, as
        // they would have without deferring.
        paintDeferred();
        drawRects(rects);
        return;
    }
    drawRects(rects, Pass::Advance);
    // The views have moved on but the surface has not, so the areas are remembered until
    // paintDeferred.
    for (const NSRect& r : rects) addArea(mOwed, r);
}

void NSWindow::setDeferredPainting(bool deferred) {
    if (!deferred) paintDeferred();
    mDeferred = deferred;
}

void NSWindow::paintDeferred() {
    if (mOwed.empty()) return;
    std::vector<NSRect> rects;
    rects.swap(mOwed);
    drawRects(rects, Pass::Repaint);
}

namespace {

std::vector<NSRect> toDevice(const std::vector<NSRect>& windowRects, CGFloat height) {
    std::vector<NSRect> out;
    out.reserve(windowRects.size());
    // Window y runs up from the bottom, device y down from the top: in a window 100 high, a
    // rectangle at y 10 and 20 high lands at 100 - 30 = 70.
    for (const NSRect& r : windowRects)
        out.push_back(NSMakeRect(r.origin.x, height - NSMaxY(r), r.size.width, r.size.height));
    return out;
}

// Every marked view put its area into the rectangles just drawn, so hidden or
// clipped views that were marked are served too.
void clearMarks(NSView* v) {
    v->setNeedsDisplay(false);
    for (const Ref<NSView>& s : v->subviews()) clearMarks(s.get());
}

}  // namespace

// Paints views in order (parent, then children in order) wherever they meet the
// rectangles: what lies under and over a marked view is drawn again with it.
bool NSWindow::paintView(NSView* view, NSPoint origin, const NSRect& visible, const std::vector<NSRect>& rects,
                         Pass pass) {
    if (view->isHidden()) return false;
    const NSRect frameInWindow{origin, view->frame().size};
    const NSRect shown = NSIntersectionRect(frameInWindow, visible);
    if (NSIsEmptyRect(shown)) return false;
    std::vector<NSRect> pieces;
    NSRect dirty = NSZeroRect;
    bool whole = false;
    // Cuts each rectangle to the visible part of the view. Area (0, 0, 10, 10) over a 10 x 10 view
    // at (5, 5) gives the piece (5, 5, 5, 5), a local rectangle of (0, 0, 5, 5) and whole false.
    // One rectangle must cover the visible part alone; several that do so together still count as
    // partial.
    for (const NSRect& r : rects) {
        const NSRect p = NSIntersectionRect(r, shown);
        if (NSIsEmptyRect(p)) continue;
        pieces.push_back(p);
        dirty = NSUnionRect(dirty, p);
        whole = whole || NSContainsRect(r, shown);
    }
    if (pieces.empty()) return false;
    const NSRect local = NSOffsetRect(dirty, -origin.x, -origin.y);
    switch (pass) {
        case Pass::Probe:
            if (!whole && view->drawingAdvancesState()) return true;
            break;
        case Pass::Advance: view->advanceDrawing(local); break;
        case Pass::Draw:
        case Pass::Repaint: {
            NSGraphicsContext::Scope scope(mSurface, origin, toDevice(pieces, mSize.height));
            view->drawDecoration();
            if (pass == Pass::Draw) view->drawRect(local);
            else view->repaintRect(local);
            break;
        }
    }
    if (pass == Pass::Draw || pass == Pass::Advance) view->mNeedsDisplay = false;
    // Copy: drawing may change the subviews.
    std::vector<Ref<NSView>> subviews = view->subviews();
    // Subviews are cut to this view's visible part and pieces. A true result comes from the probe
    // pass alone and ends the walk at once.
    for (const Ref<NSView>& s : subviews) {
        const NSPoint o{origin.x + s->frame().origin.x, origin.y + s->frame().origin.y};
        if (paintView(s.get(), o, shown, pieces, pass)) return true;
    }
    return false;
}

void NSWindow::drawRects(const std::vector<NSRect>& rects, Pass pass) {
    // Drawing code or the damage handler may release the window, so it is held until this method
    // returns.
    Ref<NSWindow> keep = Ref<NSWindow>::retain(this);
    // A content view whose fill covers the window hides the window's own.
    const NSRect whole{NSZeroPoint, mSize};
    const bool covered = mContentView && !mContentView->isHidden() && mContentView->fillsOpaquely() &&
                         NSContainsRect(mContentView->frame(), whole);
    if (pass != Pass::Advance && !covered) {
        NSGraphicsContext::Scope scope(mSurface, NSZeroPoint, toDevice(rects, mSize.height));
        mBackground->set();
        NSRectFill(whole);
    }
    if (mContentView) {
        Ref<NSView> content = mContentView;
        paintView(content.get(), content->frame().origin, NSRect{NSZeroPoint, mSize}, rects, pass);
        // A repaint serves marks made since only through the next display.
        if (pass != Pass::Repaint) clearMarks(content.get());
    }
    // No pixels changed, so there is nothing to flush or report. The display is counted here, and
    // the later repaint of the same areas does not count again.
    if (pass == Pass::Advance) {
        ++mDisplayCount;
        return;
    }
    cairo_surface_flush(mSurface);
    if (pass == Pass::Draw) ++mDisplayCount;
    if (mDamage && !rects.empty()) {
        // Called through a copy, so the handler may replace mDamage while it runs.
        DamageHandler handler = mDamage;
        handler(rects);
    }
}

void NSWindow::orderFront() {
    if (mVisible) return;
    mVisible = true;
    appkit_internal::DisplayCycle::add(this);
}

void NSWindow::orderOut() {
    if (!mVisible) return;
    mVisible = false;
    appkit_internal::DisplayCycle::remove(this);
}

// Copies the surface as last painted; areas still in mDirty or mOwed show their old pixels.
Ref<NSImage> NSWindow::snapshot() const { return appkit_internal::imageCopyOf(mSurface); }

bool NSWindow::writePNG(const std::string& path, std::string* error) const {
    return appkit_internal::writePNG(mSurface, path, error);
}

const char* NSWindow::className() const { return "NSWindow"; }
