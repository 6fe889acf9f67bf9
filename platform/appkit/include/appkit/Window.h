#pragma once
// An offscreen window: a content view and a backing image that the display
// cycle draws the view tree into. It is not a window of the desktop; a platform
// window (X11, later) shows the backing image and hears of changed areas
// through the damage handler. [main thread], all of it.
#include "appkit/Image.h"
#include "appkit/View.h"
#include <functional>

class NSWindow : public NSObject {
public:
    // A window whose backing image has the content size (whole pixels),
    // filled with the background colour. nullptr for an invalid size.
    static Ref<NSWindow> windowWithContentSize(NSSize size);

    NSView* contentView() const { return mContentView.get(); }
    // Retains the view, sets its frame origin to (0, 0) and marks everything.
    void setContentView(NSView* view);
    NSSize contentSize() const { return mSize; }

    void setBackgroundColor(const NSColor* colour);  // what shows where no view draws
    NSColor* backgroundColor() const { return mBackground.get(); }

    // Draws every view now (backing image redrawn whole).
    void display();
    // Draws what was marked since the last drawing, and whatever lies under and
    // over it; nothing when nothing was marked.
    void displayIfNeeded();
    bool viewsNeedDisplay() const { return !mDirty.empty(); }

    // Deferred painting, for a host that looks at the pixels only now and
    // then: each display moves on what the views' drawing advances (their
    // state) but leaves the backing image alone until paintDeferred(), which
    // paints exactly what every display would have painted by then. A window
    // shown on a screen never defers. Turning it off paints what is owed.
    void setDeferredPainting(bool deferred);
    bool defersPainting() const { return mDeferred; }
    // Brings the backing image up to date; nothing when nothing is owed.
    void paintDeferred();
    // Window rectangles marked since the last drawing (y up).
    const std::vector<NSRect>& dirtyRects() const { return mDirty; }

    // On screen: the main run loop's display cycle serves this window after
    // every pass (an observer installed on first use). Off: nobody draws it
    // unless asked.
    void orderFront();
    void orderOut();
    bool isVisible() const { return mVisible; }

    cairo_surface_t* backingSurface() const { return mSurface; }
    Ref<NSImage> snapshot() const;  // a copy of the backing image
    // PNG of the backing image, written atomically (temporary file + rename).
    bool writePNG(const std::string& path, std::string* error = nullptr) const;

    // Called after each drawing with the areas drawn, all of them at once (in
    // window coordinates), so that a screen can show them as one frame.
    using DamageHandler = std::function<void(const std::vector<NSRect>& windowRects)>;
    void setDamageHandler(DamageHandler handler) { mDamage = std::move(handler); }

    // How many drawings (display or displayIfNeeded that drew) so far.
    uint64_t displayCount() const { return mDisplayCount; }

    const char* className() const override;
    ~NSWindow() override;

    // From views: an area of the window needs drawing.
    void invalidateRect(const NSRect& windowRect);

private:
    NSWindow() = default;
    // Draw: pixels and state; Advance: the state a draw moves on, no pixels;
    // Repaint: the pixels of the state as it stands; Probe: no call at all,
    // true when a view whose drawing advances state is met only in part.
    enum class Pass { Draw, Advance, Repaint, Probe };
    void drawRects(const std::vector<NSRect>& rects, Pass pass = Pass::Draw);
    bool paintView(NSView* view, NSPoint origin, const NSRect& visible, const std::vector<NSRect>& rects, Pass pass);

    Ref<NSView> mContentView;
    Ref<NSColor> mBackground;
    NSSize mSize;
    cairo_surface_t* mSurface = nullptr;
    std::vector<NSRect> mDirty;
    std::vector<NSRect> mOwed;  // drawn in state, not yet in pixels (deferred painting)
    bool mDeferred = false;
    DamageHandler mDamage;
    uint64_t mDisplayCount = 0;
    bool mVisible = false;
};
