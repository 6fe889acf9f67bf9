#pragma once
// Views: a rectangle in its superview, a tree of subviews, and drawing on
// request. A redraw request (setNeedsDisplay) is served later, by the display
// cycle of the view's window, on the main thread. Every method here runs on the
// [main thread]
#include "appkit/Graphics.h"
#include <vector>

class NSWindow;

class NSView : public NSObject {
public:
    NSView() = default;

    // Second phase of creation (initWithFrame:). Answers this, or nullptr when
    // the view cannot be made ("yields no object"); whoever created the object
    // then releases it. The base fails for a frame that is not finite or has a
    // negative size. Subclasses call the base first and give up when it fails.
    virtual NSView* initWithFrame(const NSRect& frame);
    // new T, then initWithFrame; nullptr (nothing leaked) when that fails.
    template <class T = NSView>
    static Ref<T> create(const NSRect& frame) {
        T* view = new T();
        if (!view->initWithFrame(frame)) {
            view->release();
            return nullptr;
        }
        return Ref<T>::adopt(view);
    }

    NSRect frame() const { return mFrame; }
    void setFrame(const NSRect& frame);   // ignores an invalid frame
    NSRect bounds() const { return {NSZeroPoint, mFrame.size}; }

    NSView* superview() const { return mSuperview; }
    const std::vector<Ref<NSView>>& subviews() const { return mSubviews; }
    // Retains the subview and puts it on top of its siblings; takes it out of
    // its former superview first. Refuses the view itself and its ancestors.
    void addSubview(NSView* view);
    void removeFromSuperview();
    NSWindow* window() const { return mWindow; }

    // Draws the view's own content in its bounds; subviews are drawn after it,
    // over it. dirtyRect is the part that needs it (drawing outside is clipped).
    virtual void drawRect(const NSRect& dirtyRect);
    // For a window that defers painting. A view whose drawing moves on state
    // of its own (beyond pixels) says so, moves it on in advanceDrawing: as
    // drawRect: would, and paints that state again, unmoved, in repaintRect:.
    // The others need nothing: their drawing is a function of their state.
    virtual bool drawingAdvancesState() const { return false; }
    virtual void advanceDrawing(const NSRect& dirtyRect) {}
    virtual void repaintRect(const NSRect& dirtyRect) { drawRect(dirtyRect); }

    void setNeedsDisplay(bool flag);
    void setNeedsDisplayInRect(const NSRect& rect);
    bool needsDisplay() const { return mNeedsDisplay; }
    // Draws the marked parts of its window now (what the display cycle does).
    void displayIfNeeded();

    bool isHidden() const { return mHidden; }
    void setHidden(bool hidden);

    // Identifies the view for hosts and tests (the interface file sets it).
    const std::string& identifier() const { return mIdentifier; }
    void setIdentifier(std::string identifier) { mIdentifier = std::move(identifier); }
    // This view or the first descendant (depth first, in subview order) with
    // the identifier; nullptr when none.
    NSView* viewWithIdentifier(std::string_view identifier) const;

    // A layer-like fill drawn before drawRect: (nullptr: none), with an optional
    // one-point border and rounded corners. The interface file sets them.
    void setBackgroundColor(const NSColor* colour);
    NSColor* backgroundColor() const { return mBackground.get(); }
    void setBorderColor(const NSColor* colour);
    void setCornerRadius(CGFloat radius);
    // The fill covers the whole view with an opaque colour (full alpha,
    // square corners, a frame on whole points): nothing under the view shows.
    bool fillsOpaquely() const;

    // Coordinates: a point in this view's coordinates in its window's (y up).
    NSPoint convertPointToWindow(NSPoint p) const;
    NSRect convertRectToWindow(const NSRect& r) const;
    NSPoint convertPointFromWindow(NSPoint p) const;
    // The deepest visible view under a point given in the superview's
    // coordinates; nullptr when the point is outside this view.
    virtual NSView* hitTest(NSPoint pointInSuperview);

    // Adds this view's state for inspection: the base writes "class", "frame"
    // (array x, y, width, height) and "hidden". Overrides call the base first.
    virtual void inspectState(NSDictionary* state) const;

    const char* className() const override;

protected:
    ~NSView() override;

private:
    friend class NSWindow;
    void setWindowRecursive(NSWindow* window);
    void invalidateInWindow(const NSRect& rectInSelf);
    void drawDecoration() const;

    NSRect mFrame;
    NSView* mSuperview = nullptr;   // not retained: the superview retains us
    NSWindow* mWindow = nullptr;    // not retained
    std::vector<Ref<NSView>> mSubviews;
    std::string mIdentifier;
    Ref<NSColor> mBackground, mBorder;
    CGFloat mCornerRadius = 0;
    bool mNeedsDisplay = false;
    bool mHidden = false;
};
