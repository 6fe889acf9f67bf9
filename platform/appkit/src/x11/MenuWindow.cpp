/*
 * Draws an open menu into an NSImage measured in points and copies it, scaled, to an X window
 * placed in root pixels. The constructor measures, places, maps, grabs the pointer and draws;
 * after that the owner passes in pointer, key and expose events. Moves of the highlight end in
 * highlight(), which redraws the menu and rebuilds the tool tip. The outcomes tell the owner
 * whether to keep the menu, take highlighted() or drop it, and the destructor gives up the pointer
 * and the windows.
 */
#include "MenuWindow.h"

#include "../ControlStyle.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cmath>
#include <sstream>

namespace appkit_internal::x11 {
namespace {

constexpr double kCheckWidth = 22;   // points before the titles
constexpr double kRightMargin = 16;
constexpr double kTipPadding = 6;
constexpr double kTipLineHeight = 16;
// Exposure is enough here: pointer events come through the grab, which has its own mask.
constexpr uint32_t kMenuEvents = XCB_EVENT_MASK_EXPOSURE;

const style::Rgba kMenuFill{0.14, 0.15, 0.17, 1};
const style::Rgba kTipFill{0.96, 0.94, 0.80, 1};
const style::Rgba kTipBorder{0.45, 0.43, 0.30, 1};

// A closing newline adds no blank entry, so "a", newline, "b", newline gives two lines. An empty
// text still gives one empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    if (out.empty()) out.emplace_back();
    return out;
}

}  // namespace

MenuWindow::MenuWindow(Connection& connection, NSPopUpButton* popup, int belowX, int belowY, double buttonWidth,
                       int scale)
    : mConnection(connection), mPopup(Ref<NSPopUpButton>::retain(popup)), mScale(scale) {
    const NSFont* font = popup->font();
    double widest = 0;
    for (NSInteger i = 0; i < popup->numberOfItems(); ++i)
        widest = std::max(widest, font ? font->widthOfString(popup->itemAtIndex(i)->title()->view()) : 0.0);
    // Rounded up to whole points, so the int conversions below lose nothing. With a widest title
    // of 90 the items need 22 + 90 + 16 = 128, and a 150 point button makes the menu 150 wide.
    mWidth = std::ceil(std::max(buttonWidth, kCheckWidth + widest + kRightMargin));
    mHeight = std::ceil(2 * kPadding + kItemHeight * double(popup->numberOfItems()));
    const int w = int(mWidth) * scale, h = int(mHeight) * scale;
    xcb_screen_t* screen = connection.screen();
    // The inner max keeps the upper bound from going below the lower one, which std::clamp does
    // not allow, when the menu is wider than the screen. On a 1920 pixel screen a 300 pixel menu
    // asked for at 1800 moves to 1620.
    mX = std::clamp(belowX, 0, std::max(0, int(screen->width_in_pixels) - w));
    // Below the button when it fits, else as low as the screen allows.
    mY = std::clamp(belowY, 0, std::max(0, int(screen->height_in_pixels) - h));
    mWindow = connection.createWindow(screen->root, mX, mY, w, h, true, kMenuEvents);
    connection.setClass(mWindow, "lumo-tuner-menu");
    connection.setText(mWindow, "_NET_WM_NAME", "menu");
    const xcb_atom_t type = connection.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    connection.setProperty(mWindow, "_NET_WM_WINDOW_TYPE", "ATOM", 32, &type, 1);
    mSurface = connection.surfaceFor(mWindow, w, h);
    mImage = NSImage::initWithSize(NSMakeSize(mWidth, mHeight));
    // A disabled item or a divider cannot start out highlighted; -1 means none, and Return then
    // leaves the menu open.
    mHighlighted = choosable(popup->indexOfSelectedItem()) ? popup->indexOfSelectedItem() : -1;
    // Mapped before the grab, because the X server refuses to grab the pointer for a window that
    // is not viewable.
    xcb_map_window(connection.xcb(), mWindow);
    // owner_events: presses on our own windows report there; anywhere else
    // they come to the menu, which then cancels.
    const xcb_grab_pointer_cookie_t grab = xcb_grab_pointer(connection.xcb(), 1, mWindow,
                     XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    // Without the grab the menu still works; only clicks on other programs go unseen.
    xcb_discard_reply(connection.xcb(), grab.sequence);
    draw();
    showToolTip();
}

// Needs the Connection to be alive still. The cairo surface goes before the window it draws on,
// and the flush makes the menu disappear now and not with some later request.
MenuWindow::~MenuWindow() {
    hideToolTip();
    xcb_ungrab_pointer(mConnection.xcb(), XCB_CURRENT_TIME);
    if (mSurface) cairo_surface_destroy(mSurface);
    xcb_destroy_window(mConnection.xcb(), mWindow);
    mConnection.flush();
}

bool MenuWindow::choosable(NSInteger index) const {
    NSMenuItem* item = mPopup->itemAtIndex(index);
    return item && item->isEnabled() && !item->isSeparatorItem();
}

// Turns root pixels into points below the top padding, then into a row. With padding 4, rows of 20
// and scale 2, a pointer 100 pixels below the menu's top gives 100 / 2 - 4 = 46, and 46 / 20 is
// row 2.
NSInteger MenuWindow::itemAt(int rootX, int rootY) const {
    const double x = double(rootX - mX) / mScale, y = double(rootY - mY) / mScale - kPadding;
    // The test for y < 0 must come before the conversion: it truncates towards zero, so the
    // padding just above the first row would count as row 0.
    if (x < 0 || x >= mWidth || y < 0) return -1;
    const auto index = NSInteger(y / kItemHeight);
    return index < mPopup->numberOfItems() && choosable(index) ? index : -1;
}

void MenuWindow::highlight(NSInteger index) {
    // Pointer motion within one row ends here; otherwise each small move would destroy and
    // recreate the tip window.
    if (index == mHighlighted) return;
    mHighlighted = index;
    draw();
    showToolTip();
}

// Walks in the direction of step past dividers and disabled items to the next choosable one. From
// -1 it enters at the first row going down and at the last going up. If it runs off an end, the
// highlight stays where it was.
void MenuWindow::moveHighlight(int step) {
    const NSInteger count = mPopup->numberOfItems();
    NSInteger i = mHighlighted;
    for (NSInteger tries = 0; tries < count; ++tries) {
        i = i < 0 ? (step > 0 ? 0 : count - 1) : i + step;
        if (i < 0 || i >= count) return;  // stays at the ends
        if (choosable(i)) {
            highlight(i);
            return;
        }
    }
}

void MenuWindow::pointerMoved(int rootX, int rootY) {
    const NSInteger i = itemAt(rootX, rootY);
    // Leaving the menu or crossing a divider keeps the last highlight, so the keyboard can go on
    // from there.
    if (i >= 0) highlight(i);
}

MenuWindow::Outcome MenuWindow::pointerPressed(int rootX, int rootY) {
    // The whole window counts, padding and dividers too, so a press that misses the items does not
    // cancel. The press itself chooses nothing; that waits for the release.
    const bool inside = rootX >= mX && rootY >= mY && rootX < mX + int(mWidth) * mScale &&
                        rootY < mY + int(mHeight) * mScale;
    return inside ? Outcome::Open : Outcome::Cancelled;
}

MenuWindow::Outcome MenuWindow::pointerReleased(int rootX, int rootY, bool tracking) {
    const NSInteger i = itemAt(rootX, rootY);
    if (i < 0 || !tracking) return Outcome::Open;
    // The owner reads highlighted() after Chosen, so the item under the pointer must be the
    // highlighted one first.
    highlight(i);
    return Outcome::Chosen;
}

MenuWindow::Outcome MenuWindow::key(xcb_keysym_t sym) {
    switch (sym) {
    case XK_Escape: return Outcome::Cancelled;
    case XK_Return:
    case XK_KP_Enter:
    case XK_space: return mHighlighted >= 0 ? Outcome::Chosen : Outcome::Open;
    case XK_Down:
    case XK_KP_Down: moveHighlight(1); break;
    case XK_Up:
    case XK_KP_Up: moveHighlight(-1); break;
    // Clearing the highlight makes moveHighlight() enter from the end, so Home finds the first
    // choosable item and End the last.
    case XK_Home: mHighlighted = -1; moveHighlight(1); break;
    case XK_End: mHighlighted = -1; moveHighlight(-1); break;
    default: break;
    }
    return Outcome::Open;
}

void MenuWindow::exposed(xcb_window_t window) {
    // Copies the whole image whatever part was exposed. draw() and showToolTip() call this too, to
    // put a finished image on the screen.
    if (window == mWindow)
        Connection::copyScaled(mImage->surface(), mSurface, mScale, 0, 0, int(mWidth) * mScale,
                               int(mHeight) * mScale);
    else if (window == mTipWindow && mTipImage)
        Connection::copyScaled(mTipImage->surface(), mTipSurface, mScale, 0, 0, mTipImage->pixelsWide() * mScale,
                               mTipImage->pixelsHigh() * mScale);
    mConnection.flush();
}

void MenuWindow::draw() {
    const NSFont* font = mPopup->font();
    mImage->lockFocus();
    style::drawBox(NSMakeRect(0, 0, mWidth, mHeight), 4, kMenuFill, kMenuFill, style::kButtonBorder);
    for (NSInteger i = 0; i < mPopup->numberOfItems(); ++i) {
        NSMenuItem* item = mPopup->itemAtIndex(i);
        // The image's y axis points up while items are listed from the top down. With three rows
        // of 20 and padding 4 the height is 68: row 0 spans 44 to 64 and row 2 spans 4 to 24.
        const double top = mHeight - kPadding - kItemHeight * double(i);
        const NSRect row = NSMakeRect(1, top - kItemHeight, mWidth - 2, kItemHeight);
        if (item->isSeparatorItem()) {
            style::drawBox(NSMakeRect(8, std::round(NSMidY(row)), mWidth - 16, 1), 0, style::kButtonBorder,
                           style::kButtonBorder, style::kButtonBorder);
            continue;
        }
        if (i == mHighlighted) style::drawBox(row, 3, style::kSelection, style::kSelection, style::kSelection);
        Ref<NSColor> colour = Ref<NSColor>::retain(NSColor::textColor());
        if (!item->isEnabled()) colour = colour->colorWithAlphaComponent(style::kDisabledAlpha);
        // The check mark follows the pop-up's selected item, which stays put while the highlight
        // moves.
        if (i == mPopup->indexOfSelectedItem())
            style::drawText("\u2713", NSMakeRect(6, row.origin.y, kCheckWidth - 6, kItemHeight), font, colour.get(),
                            NSTextAlignmentLeft);
        style::drawText(item->title()->view(), NSMakeRect(kCheckWidth, row.origin.y, mWidth - kCheckWidth, kItemHeight),
                        font, colour.get(), NSTextAlignmentLeft);
    }
    mImage->unlockFocus();
    exposed(mWindow);
}

void MenuWindow::showToolTip() {
    NSMenuItem* item = mPopup->itemAtIndex(mHighlighted);
    NSString* tip = item ? item->toolTip() : nullptr;
    // Done before the early return, so that moving to an item without a tip also removes the old
    // one.
    hideToolTip();
    if (!tip || tip->view().empty()) return;
    const Ref<NSFont> font = NSFont::systemFontOfSize(11);
    const std::vector<std::string> text = lines(tip->UTF8String());
    double widest = 0;
    for (const std::string& l : text) widest = std::max(widest, font ? font->widthOfString(l) : 0.0);
    // The padding is 6 points on each side but 3 above and below. Two lines give 2 * 16 + 6 = 38,
    // with the first line's box at 38 - 3 - 16 = 19 and the second's at 3.
    const double w = std::ceil(widest + 2 * kTipPadding), h = std::ceil(kTipLineHeight * double(text.size()) + 2 * kTipPadding / 2);
    mTipImage = NSImage::initWithSize(NSMakeSize(w, h));
    mTipImage->lockFocus();
    style::drawBox(NSMakeRect(0, 0, w, h), 2, kTipFill, kTipFill, kTipBorder);
    Ref<NSColor> ink = NSColor::colorWithRed(0.1, 0.1, 0.1);
    for (size_t i = 0; i < text.size(); ++i)
        style::drawText(text[i], NSMakeRect(kTipPadding, h - kTipPadding / 2 - kTipLineHeight * double(i + 1), w, kTipLineHeight),
                        font.get(), ink.get(), NSTextAlignmentLeft);
    mTipImage->unlockFocus();
    const int pw = int(w) * mScale, ph = int(h) * mScale;
    xcb_screen_t* screen = mConnection.screen();
    // Placed 4 points to the right of the menu. If it would pass the screen's edge it goes to the
    // left side with the same gap, but not beyond pixel 0.
    int x = mX + int(mWidth) * mScale + 4 * mScale;
    if (x + pw > int(screen->width_in_pixels)) x = std::max(0, mX - pw - 4 * mScale);
    // Level with the top of the highlighted row, moved up if the tip would run off the bottom of
    // the screen.
    const int y = std::clamp(mY + int((kPadding + kItemHeight * double(mHighlighted)) * mScale), 0,
                             std::max(0, int(screen->height_in_pixels) - ph));
    mTipWindow = mConnection.createWindow(screen->root, x, y, pw, ph, true, XCB_EVENT_MASK_EXPOSURE);
    mConnection.setClass(mTipWindow, "lumo-tuner-tooltip");
    // The text as the window's name too, for accessibility tools (and tests).
    mConnection.setText(mTipWindow, "_NET_WM_NAME", tip->view());
    mConnection.setText(mTipWindow, "WM_NAME", tip->view());
    const xcb_atom_t type = mConnection.atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
    mConnection.setProperty(mTipWindow, "_NET_WM_WINDOW_TYPE", "ATOM", 32, &type, 1);
    mTipSurface = mConnection.surfaceFor(mTipWindow, pw, ph);
    xcb_map_window(mConnection.xcb(), mTipWindow);
    exposed(mTipWindow);
}

void MenuWindow::hideToolTip() {
    // mTipWindow is the sign that a tip exists, so calling this without one is harmless.
    if (!mTipWindow) return;
    cairo_surface_destroy(mTipSurface);
    mTipSurface = nullptr;
    xcb_destroy_window(mConnection.xcb(), mTipWindow);
    mTipWindow = 0;
    mTipImage.reset();
}

}  // namespace appkit_internal::x11
