#pragma once
// A pop-up button's menu while it is open: a window of its own below the
// button with the items (the selected one checked, the highlighted one marked,
// dividers and disabled items passed over), the pointer grabbed so a click
// outside cancels, and the highlighted item's tool tip in a small window
// beside it. It only tracks; choosing is the caller's (userSelectItemAtIndex).
// [main thread]
#include "X11Connection.h"
#include "appkit/Image.h"
#include "appkit/PopUpButton.h"
#include "appkit/ScreenWindow.h"

namespace appkit_internal::x11 {

class MenuWindow {
public:
    enum class Outcome { Open, Chosen, Cancelled };

    // `below` is the root position (pixels) of the button's bottom-left
    // corner, `buttonWidth` its width in points.
    MenuWindow(Connection& connection, NSPopUpButton* popup, int belowX, int belowY, double buttonWidth,
               int scale);
    ~MenuWindow();
    MenuWindow(const MenuWindow&) = delete;
    MenuWindow& operator=(const MenuWindow&) = delete;

    NSInteger highlighted() const { return mHighlighted; }
    NSPopUpButton* popup() const { return mPopup.get(); }
    xcb_window_t window() const { return mWindow; }

    // Positions are root pixels.
    void pointerMoved(int rootX, int rootY);
    Outcome pointerPressed(int rootX, int rootY);
    // `tracking`: the press that opened the menu was dragged or held, so
    // letting go over an item chooses it; a quick click leaves the menu open.
    Outcome pointerReleased(int rootX, int rootY, bool tracking);
    Outcome key(xcb_keysym_t sym);
    void exposed(xcb_window_t window);

    static constexpr double kItemHeight = kMenuItemHeight;
    static constexpr double kPadding = kMenuPadding;

private:
    NSInteger itemAt(int rootX, int rootY) const;  // -1 outside or on a divider
    bool choosable(NSInteger index) const;
    void highlight(NSInteger index);
    void moveHighlight(int step);
    void draw();
    void showToolTip();
    void hideToolTip();

    Connection& mConnection;
    Ref<NSPopUpButton> mPopup;
    int mScale;
    int mX = 0, mY = 0;            // root pixels
    double mWidth = 0, mHeight = 0;  // points
    xcb_window_t mWindow = 0;
    cairo_surface_t* mSurface = nullptr;
    Ref<NSImage> mImage;
    NSInteger mHighlighted = -1;
    xcb_window_t mTipWindow = 0;
    cairo_surface_t* mTipSurface = nullptr;
    Ref<NSImage> mTipImage;
};

}  // namespace appkit_internal::x11
