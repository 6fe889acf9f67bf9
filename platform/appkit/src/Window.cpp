#include "appkit/Window.h"

#include "DisplayCycle.h"
#include "PngCodec.h"

#include <algorithm>

namespace {
constexpr size_t kMaxDirtyRects = 32;  // beyond this, one bounding rectangle is cheaper
}  // namespace

Ref<NSWindow> NSWindow::windowWithContentSize(NSSize size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 1 || size.height < 1 ||
        size.width > 16384 || size.height > 16384)
        return nullptr;
    const int w = static_cast<int>(std::ceil(size.width)), h = static_cast<int>(std::ceil(size.height));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto window = Ref<NSWindow>::adopt(new NSWindow());
    window->mSurface = s;
    window->mSize = NSMakeSize(w, h);
    window->mBackground = Ref<NSColor>::retain(NSColor::blackColor());
    window->invalidateRect(NSRect{NSZeroPoint, window->mSize});
    return window;
}

NSWindow::~NSWindow() {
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

void NSWindow::invalidateRect(const NSRect& windowRect) {
    const NSRect r = NSIntegralRect(NSIntersectionRect(windowRect, NSRect{NSZeroPoint, mSize}));
    if (NSIsEmptyRect(r)) return;
    for (const NSRect& d : mDirty)
        if (NSContainsRect(d, r)) return;
    mDirty.erase(std::remove_if(mDirty.begin(), mDirty.end(), [&](const NSRect& d) { return NSContainsRect(r, d); }),
                 mDirty.end());
    mDirty.push_back(r);
    if (mDirty.size() > kMaxDirtyRects) {
        NSRect u = NSZeroRect;
        for (const NSRect& d : mDirty) u = NSUnionRect(u, d);
        mDirty.assign(1, u);
    }
}

void NSWindow::display() {
    mDirty.clear();
    drawRects({NSRect{NSZeroPoint, mSize}});
}

void NSWindow::displayIfNeeded() {
    if (mDirty.empty()) return;
    std::vector<NSRect> rects;
    rects.swap(mDirty);
    drawRects(rects);
}

namespace {

std::vector<NSRect> toDevice(const std::vector<NSRect>& windowRects, CGFloat height) {
    std::vector<NSRect> out;
    out.reserve(windowRects.size());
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
void NSWindow::paintView(NSView* view, NSPoint origin, const NSRect& visible, const std::vector<NSRect>& rects) {
    if (view->isHidden()) return;
    const NSRect frameInWindow{origin, view->frame().size};
    const NSRect shown = NSIntersectionRect(frameInWindow, visible);
    if (NSIsEmptyRect(shown)) return;
    std::vector<NSRect> pieces;
    NSRect dirty = NSZeroRect;
    for (const NSRect& r : rects) {
        const NSRect p = NSIntersectionRect(r, shown);
        if (NSIsEmptyRect(p)) continue;
        pieces.push_back(p);
        dirty = NSUnionRect(dirty, p);
    }
    if (pieces.empty()) return;
    {
        NSGraphicsContext::Scope scope(mSurface, origin, toDevice(pieces, mSize.height));
        view->drawDecoration();
        view->drawRect(NSOffsetRect(dirty, -origin.x, -origin.y));
    }
    view->mNeedsDisplay = false;
    // Copy: drawing may change the subviews.
    std::vector<Ref<NSView>> subviews = view->subviews();
    for (const Ref<NSView>& s : subviews) {
        const NSPoint o{origin.x + s->frame().origin.x, origin.y + s->frame().origin.y};
        paintView(s.get(), o, shown, pieces);
    }
}

void NSWindow::drawRects(const std::vector<NSRect>& rects) {
    Ref<NSWindow> keep = Ref<NSWindow>::retain(this);
    {
        NSGraphicsContext::Scope scope(mSurface, NSZeroPoint, toDevice(rects, mSize.height));
        mBackground->set();
        NSRectFill(NSRect{NSZeroPoint, mSize});
    }
    if (mContentView) {
        Ref<NSView> content = mContentView;
        paintView(content.get(), content->frame().origin, NSRect{NSZeroPoint, mSize}, rects);
        clearMarks(content.get());
    }
    cairo_surface_flush(mSurface);
    ++mDisplayCount;
    if (mDamage) {
        DamageHandler handler = mDamage;
        for (const NSRect& r : rects) handler(r);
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

Ref<NSImage> NSWindow::snapshot() const {
    Ref<NSImage> image = NSImage::initWithSize(mSize);
    if (!image) return nullptr;
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_surface(cr, mSurface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
}

bool NSWindow::writePNG(const std::string& path, std::string* error) const {
    return appkit_internal::writePNG(mSurface, path, error);
}

const char* NSWindow::className() const { return "NSWindow"; }
