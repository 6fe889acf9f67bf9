#include "appkit/ScreenWindow.h"

#include "FieldEditor.h"
#include "MenuWindow.h"
#include "X11Connection.h"
#include "appkit/Diagnostics.h"
#include "appkit/PopUpButton.h"
#include "appkit/Stepper.h"
#include "appkit/TextField.h"
#include "foundation/Clock.h"

#include <X11/keysym.h>
#include <xcb/xcbext.h>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unistd.h>

using namespace appkit_internal;
using appkit_internal::x11::Connection;
using appkit_internal::x11::MenuWindow;

namespace {

constexpr double kRepeatDelaySeconds = 0.4;     // a held arrow starts repeating after this
constexpr double kRepeatIntervalSeconds = 0.08;  // and then steps this often
constexpr double kRepeatTimerSeconds = 0.02;     // how often the run loop looks while an arrow is held
constexpr double kMenuClickSeconds = 0.3;        // a press released sooner (unmoved) is a click
// Root pixels, not scaled; a move of exactly 4 still counts as unmoved.
constexpr int kDragPixels = 4;

// Structure notify brings the DestroyNotify and focus change the FocusOut that handle() acts on.
// Motion matters only while a menu is open.
constexpr uint32_t kWindowEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                   XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_FOCUS_CHANGE;

// The printable text of a key, "" for none.
std::string typedText(xcb_keysym_t sym) {
    // Keypad digits have keysyms outside the character range, so they are mapped by their distance
    // from XK_KP_0.
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return std::string(1, char('0' + (sym - XK_KP_0)));
    if (sym == XK_KP_Decimal) return ".";
    if (sym == XK_KP_Subtract) return "-";
    if (sym == XK_KP_Add) return "+";
    if (sym >= 0x20 && sym <= 0x7e) return std::string(1, char(sym));
    if (sym >= 0xa0 && sym <= 0xff) {  // Latin-1, as UTF-8
        // These keysyms equal the character codes, and two UTF-8 bytes hold them: é is 0xe9, which
        // gives 0xc0 | 3 = 0xc3 and 0x80 | 0x29 = 0xa9.
        return std::string{char(0xc0 | (sym >> 6)), char(0x80 | (sym & 0x3f))};
    }
    return "";
}

}  // namespace

struct ScreenWindow::Impl {
    Ref<NSWindow> window;
    ScreenWindowOptions options;
    Connection connection;
    xcb_window_t xWindow = 0;
    // An embedded window's holder, the window the host sees: the host may
    // resize it to its layout's liking, and the panel's window inside keeps
    // the panel's size.
    xcb_window_t holder = 0;
    cairo_surface_t* surface = nullptr;
    xcb_gcontext_t gc = 0;
    std::vector<uint32_t> rows;  // pixels on their way to the server
    int width = 0, height = 0;  // pixels
    bool topLevel = true;
    // A host may hand over a parent its toolkit has not yet sent to the
    // display: the window then waits on the root, unmapped, and moves in once
    // a query (never waited for) finds the parent.
    bool waitingForParent = false;
    std::optional<xcb_get_window_attributes_cookie_t> parentQuery;
    std::function<void()> onClose;
    std::function<bool(const std::string&)> onKey;
    bool closed = false;
    Beep::Hook previousBeep;

    std::unique_ptr<MenuWindow> menu;
    Ref<NSPopUpButton> contextMenu;
    uint8_t menuButton = 1;     // the pointer button that opened the menu
    bool menuTracking = false;  // the press that opened the menu is still down
    double menuOpenedAt = 0;
    // Root position of the press that opened the menu; release() measures the drag from it.
    int pressX = 0, pressY = 0;

    // Set and cleared together with editor; showEditing() and editKey() use them without checking.
    Ref<NSTextField> editing;
    std::optional<FieldEditor> editor;

    Ref<NSStepper> heldStepper;
    bool heldUp = false;
    // The Clock::now() value at which the held stepper is next due to step.
    double nextRepeat = 0;

    // Null while a host drives processEvents(). Not owned, and it must outlive this window, whose
    // destructor still calls it.
    NSRunLoop* loop = nullptr;
    NSRunLoop::TimerId repeatTimer = 0;
    NSRunLoop::ObserverId queuedEvents = 0;

    Impl(NSWindow* w, const ScreenWindowOptions& o) : window(Ref<NSWindow>::retain(w)), options(o), connection(o.display) {}
    ~Impl();

    void create();
    bool windowExists(xcb_window_t w);
    void moveIntoParent();
    void setTopLevelProperties();
    void showBacking(int x, int y, int w, int h) {
        if (!connection.putScaled(window->backingSurface(), xWindow, gc, options.scale, x, y, w, h, rows))
            Connection::copyScaled(window->backingSurface(), surface, options.scale, x, y, w, h);
        // Attached to a run loop, the observer after the pass flushes once.
        if (!loop) connection.flush();
    }
    void damaged(const std::vector<NSRect>& rects);
    void handle(xcb_generic_event_t* event);
    void press(const xcb_button_press_event_t* e);
    void release(const xcb_button_release_event_t* e);
    void motion(const xcb_motion_notify_event_t* e);
    void keyPress(const xcb_key_press_event_t* e);
    void menuOutcome(MenuWindow::Outcome outcome);
    void beginEditing(NSTextField* field);
    void showEditing();
    void endEditing(bool commit);
    void editKey(xcb_keysym_t sym, uint16_t state);
    void stepHeld();
    void releaseStepper();
    void close();
    NSPoint panelPoint(int x, int y) const {
        const double s = options.scale;
        return NSMakePoint(double(x) / s, window->contentSize().height - double(y) / s);
    }
    NSControl* controlAt(NSPoint p) const;
};

ScreenWindow::Impl::~Impl() {
    releaseStepper();
    if (editing) endEditing(true);
    menu.reset();
    window->setDamageHandler(nullptr);
    if (topLevel) Beep::setHook(previousBeep);
    if (surface) cairo_surface_destroy(surface);
    if (parentQuery && !connection.broken()) xcb_discard_reply(connection.xcb(), parentQuery->sequence);
    if (gc && !connection.broken()) xcb_free_gc(connection.xcb(), gc);
    if ((xWindow || holder) && !connection.broken()) {
        if (xWindow) xcb_destroy_window(connection.xcb(), xWindow);
        if (holder) xcb_destroy_window(connection.xcb(), holder);
        connection.flush();
    }
}

void ScreenWindow::Impl::create() {
    const int scale = options.scale;
    width = int(window->contentSize().width) * scale;
    height = int(window->contentSize().height) * scale;
    topLevel = options.parentWindow == 0;
    waitingForParent = !topLevel && !windowExists(options.parentWindow);
    const xcb_window_t parent = topLevel || waitingForParent ? connection.screen()->root : options.parentWindow;
    if (!topLevel) holder = connection.createWindow(parent, 0, 0, width, height, true, 0);
    xcb_void_cookie_t made;
    xWindow = connection.createWindow(topLevel ? parent : holder, 0, 0, width, height, false, kWindowEvents, &made);
    // One round trip: after it the server knows both windows, before the
    // host, on a connection of its own, asks about the one it is handed.
    if (xcb_generic_error_t* failure = xcb_request_check(connection.xcb(), made)) {
        free(failure);
        if (holder) xcb_destroy_window(connection.xcb(), holder);
        xWindow = holder = 0;
        throw std::runtime_error(topLevel ? "cannot make a window" : "cannot make a window in the host's window");
    }
    if (topLevel) setTopLevelProperties();
    surface = connection.surfaceFor(xWindow, width, height);
    gc = xcb_generate_id(connection.xcb());
    xcb_create_gc(connection.xcb(), gc, xWindow, 0, nullptr);
    window->setDamageHandler([this](const std::vector<NSRect>& rects) { damaged(rects); });
    xcb_map_window(connection.xcb(), xWindow);
    if (holder && !waitingForParent) xcb_map_window(connection.xcb(), holder);
    connection.flush();
    // A rung bell belongs to the window the person sees; a plug-in's window
    // leaves the process's beep to its host.
    if (topLevel) {
        xcb_connection_t* xcb = connection.xcb();
        previousBeep = Beep::setHook([xcb] {
            xcb_bell(xcb, 0);
            xcb_flush(xcb);
        });
    }
}

bool ScreenWindow::Impl::windowExists(xcb_window_t w) {
    xcb_generic_error_t* failure = nullptr;
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection.xcb(), xcb_get_window_attributes(connection.xcb(), w), &failure);
    free(failure);
    free(reply);
    return reply != nullptr;
}

void ScreenWindow::Impl::moveIntoParent() {
    if (!waitingForParent || !holder) return;
    if (!parentQuery) {
        parentQuery = xcb_get_window_attributes(connection.xcb(), options.parentWindow);
        connection.flush();
        return;
    }
    void* reply = nullptr;
    xcb_generic_error_t* failure = nullptr;
    if (!xcb_poll_for_reply(connection.xcb(), parentQuery->sequence, &reply, &failure)) return;
    parentQuery.reset();
    free(failure);
    if (!reply) return;  // not yet: asked again on the next pass
    free(reply);
    waitingForParent = false;
    xcb_reparent_window(connection.xcb(), holder, options.parentWindow, 0, 0);
    xcb_map_window(connection.xcb(), holder);
    connection.flush();
}

void ScreenWindow::Impl::setTopLevelProperties() {
    connection.setText(xWindow, "_NET_WM_NAME", options.title);
    xcb_change_property(connection.xcb(), XCB_PROP_MODE_REPLACE, xWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(options.title.size()), options.title.data());
    connection.setClass(xWindow, "lumo-tuner");
    // Announces that the window understands the close message, which handle() turns into close().
    // Without it a window manager has no polite way to close the window and may cut the
    // connection.
    const xcb_atom_t protocols[] = {connection.atom("WM_DELETE_WINDOW")};
    connection.setProperty(xWindow, "WM_PROTOCOLS", "ATOM", 32, protocols, 1);
    // WM_NORMAL_HINTS: the minimum and the maximum size are the size.
    uint32_t hints[18] = {};
    // Both flags are needed for the sizes to count. Slots 5 and 6 hold the minimum width and
    // height, 7 and 8 the maximum; the slots left at 0 are not flagged.
    hints[0] = 16 | 32;  // PMinSize | PMaxSize
    hints[5] = hints[7] = uint32_t(width);
    hints[6] = hints[8] = uint32_t(height);
    connection.setProperty(xWindow, "WM_NORMAL_HINTS", "WM_SIZE_HINTS", 32, hints, 18);
    const uint32_t pid = uint32_t(::getpid());
    connection.setProperty(xWindow, "_NET_WM_PID", "CARDINAL", 32, &pid, 1);
    if (options.icon) {
        // _NET_WM_ICON: width, height, then unpremultiplied ARGB rows, for each size offered.
        std::vector<uint32_t> data;
        for (int size : {64, 32}) {
            cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
            cairo_t* cr = cairo_create(small);
            // Each axis is scaled on its own, so the icon fills the square: 128 pixels wide at
            // size 64 gives 0.5. The max avoids dividing by zero.
            const double k = double(size) / std::max(1, options.icon->pixelsWide());
            cairo_scale(cr, k, double(size) / std::max(1, options.icon->pixelsHigh()));
            cairo_set_source_surface(cr, options.icon->surface(), 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            // Cairo requires a flush before the pixels are read directly.
            cairo_surface_flush(small);
            data.push_back(uint32_t(size));
            data.push_back(uint32_t(size));
            const unsigned char* bytes = cairo_image_surface_get_data(small);
            const int stride = cairo_image_surface_get_stride(small);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Rows are found by stride, in bytes, because cairo may pad them.
                    uint32_t p = reinterpret_cast<const uint32_t*>(bytes + y * stride)[x];
                    const uint32_t a = p >> 24;
                    // Undoes cairo's premultiplied alpha with rounding: alpha 128 and colour 64
                    // give (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids the division.
                    auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
                    data.push_back((a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) |
                                   un(p & 0xff));
                }
            cairo_surface_destroy(small);
        }
        connection.setProperty(xWindow, "_NET_WM_ICON", "CARDINAL", 32, data.data(), uint32_t(data.size()));
    }
}

void ScreenWindow::Impl::damaged(const std::vector<NSRect>& rects) {
    // Areas of one drawing reach the screen as one frame: with the server
    // grabbed no other client (a screenshot, a compositor) sees half of them.
    const bool whole = rects.size() > 1 && !connection.broken();
    if (whole) xcb_grab_server(connection.xcb());
    const int s = options.scale;
    for (const NSRect& r : rects) {
        const int top = int(window->contentSize().height - NSMaxY(r));
        showBacking(int(r.origin.x) * s, top * s, int(r.size.width) * s, int(r.size.height) * s);
    }
    if (whole) {
        xcb_ungrab_server(connection.xcb());
        connection.flush();
    }
}

// The deepest view hit may be only a part of a control, so this climbs to the nearest NSControl.
// Null means the click landed on no control.
NSControl* ScreenWindow::Impl::controlAt(NSPoint p) const {
    NSView* content = window->contentView();
    for (NSView* v = content ? content->hitTest(p) : nullptr; v; v = v->superview())
        if (auto* control = as<NSControl>(v)) return control;
    return nullptr;
}

void ScreenWindow::Impl::handle(xcb_generic_event_t* event) {
    // The top bit marks events sent by another client, as a window manager's close message is;
    // without the mask those would match no case.
    switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: {
        auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
        if (e->window == xWindow) showBacking(e->x, e->y, e->width, e->height);
        else if (menu) menu->exposed(e->window);
        break;
    }
    case XCB_BUTTON_PRESS: press(reinterpret_cast<xcb_button_press_event_t*>(event)); break;
    case XCB_BUTTON_RELEASE: release(reinterpret_cast<xcb_button_release_event_t*>(event)); break;
    case XCB_MOTION_NOTIFY: motion(reinterpret_cast<xcb_motion_notify_event_t*>(event)); break;
    case XCB_KEY_PRESS: keyPress(reinterpret_cast<xcb_key_press_event_t*>(event)); break;
    case XCB_MAPPING_NOTIFY: connection.refreshKeyboard(reinterpret_cast<xcb_mapping_notify_event_t*>(event)); break;
    case XCB_FOCUS_OUT: {
        auto* e = reinterpret_cast<xcb_focus_out_event_t*>(event);
        // Focus leaving for another program commits, as a click elsewhere
        // does. Pointer-detail events only follow the pointer (as when our
        // own click takes the focus from the pointer root).
        if (e->event == xWindow && e->mode == XCB_NOTIFY_MODE_NORMAL && e->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
            e->detail != XCB_NOTIFY_DETAIL_POINTER && editing && !menu)
            endEditing(true);
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (e->window == xWindow && e->type == connection.atom("WM_PROTOCOLS") &&
            e->data.data32[0] == connection.atom("WM_DELETE_WINDOW"))
            close();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (e->window == xWindow) {
            // Cleared first, so that the destructor does not destroy a window that is already
            // gone.
            xWindow = 0;
            close();
        }
        break;
    }
    default: break;
    }
}

void ScreenWindow::Impl::press(const xcb_button_press_event_t* e) {
    // The first button, and the third for the window's own menu; wheels and the
    // others do nothing here.
    if (e->detail != 1 && e->detail != 3) return;
    if (menu) {
        const MenuWindow::Outcome o = menu->pointerPressed(e->root_x, e->root_y);
        if (o != MenuWindow::Outcome::Open) menuOutcome(o);
        return;
    }
    if (e->event != xWindow) return;
    if (topLevel) xcb_set_input_focus(connection.xcb(), XCB_INPUT_FOCUS_PARENT, xWindow, e->time);
    if (e->detail == 3) {
        if (!contextMenu || contextMenu->numberOfItems() == 0) return;
        if (editing) endEditing(true);
        menu = std::make_unique<MenuWindow>(connection, contextMenu.get(), e->root_x, e->root_y,
                                            contextMenu->frame().size.width, options.scale);
        menuButton = 3;
        menuTracking = true;
        menuOpenedAt = Clock::now();
        pressX = e->root_x;
        pressY = e->root_y;
        return;
    }
    if (topLevel) xcb_set_input_focus(connection.xcb(), XCB_INPUT_FOCUS_PARENT, xWindow, e->time);
    const NSPoint p = panelPoint(e->event_x, e->event_y);
    NSControl* control = controlAt(p);
    if (editing && control != editing.get()) endEditing(true);
    if (!control || !control->isEnabled()) return;
    Ref<NSControl> keep = Ref<NSControl>::retain(control);
    if (auto* popup = as<NSPopUpButton>(control)) {
        // Root position of the button's bottom-left corner.
        const NSRect frame = popup->convertRectToWindow(popup->bounds());
        const int s = options.scale;
        const int belowX = e->root_x - e->event_x + int(frame.origin.x) * s;
        const int belowY = e->root_y - e->event_y + int(window->contentSize().height - frame.origin.y) * s;
        menu = std::make_unique<MenuWindow>(connection, popup, belowX, belowY, frame.size.width, s);
        menuButton = 1;
        menuTracking = true;
        menuOpenedAt = Clock::now();
        pressX = e->root_x;
        pressY = e->root_y;
    } else if (auto* stepper = as<NSStepper>(control)) {
        const NSPoint local = stepper->convertPointFromWindow(p);
        heldStepper = Ref<NSStepper>::retain(stepper);
        heldUp = local.y >= stepper->bounds().size.height / 2;
        nextRepeat = Clock::now() + kRepeatDelaySeconds;
        if (heldUp) stepper->userIncrement();
        else stepper->userDecrement();
        if (loop && !repeatTimer)
            repeatTimer = loop->addTimer(Clock::now() + kRepeatTimerSeconds, kRepeatTimerSeconds, [this] { stepHeld(); },
                                         {NSDefaultRunLoopMode});
    } else if (auto* field = as<NSTextField>(control)) {
        if (field->isEditable() && field != editing.get()) beginEditing(field);
    }
}

void ScreenWindow::Impl::release(const xcb_button_release_event_t* e) {
    if (e->detail == 1 && heldStepper) releaseStepper();
    if (menu && e->detail == menuButton) {
        const bool moved = std::abs(e->root_x - pressX) > kDragPixels || std::abs(e->root_y - pressY) > kDragPixels;
        // Held or dragged: letting go chooses. A quick click leaves the menu
        // open, and the next release over an item chooses.
        const bool chooses = !menuTracking || moved || Clock::now() - menuOpenedAt > kMenuClickSeconds;
        menuTracking = false;
        menuOutcome(menu->pointerReleased(e->root_x, e->root_y, chooses));
    }
}

void ScreenWindow::Impl::motion(const xcb_motion_notify_event_t* e) {
    if (menu) menu->pointerMoved(e->root_x, e->root_y);
}

void ScreenWindow::Impl::menuOutcome(MenuWindow::Outcome outcome) {
    if (outcome == MenuWindow::Outcome::Open || !menu) return;
    // The menu's own hold on the pop-up and its highlight go with the menu, so both are taken out
    // first.
    const Ref<NSPopUpButton> popup = Ref<NSPopUpButton>::retain(menu->popup());
    const NSInteger chosen = menu->highlighted();
    menu.reset();
    // After the menu is gone: the action may change the pop-up's items.
    if (outcome == MenuWindow::Outcome::Chosen) popup->userSelectItemAtIndex(chosen);
}

void ScreenWindow::Impl::keyPress(const xcb_key_press_event_t* e) {
    const xcb_keysym_t sym = connection.keysym(e->detail, e->state);
    const bool control = e->state & XCB_MOD_MASK_CONTROL;
    if (control && (sym == XK_q || sym == XK_Q) && topLevel) {
        close();
        return;
    }
    if (menu) {
        menuOutcome(menu->key(sym));
        return;
    }
    if (editing) {
        editKey(sym, e->state);
        return;
    }
    if (onKey && !control) {
        const std::string typed = typedText(sym);
        if (!typed.empty()) onKey(typed);
    }
}

void ScreenWindow::Impl::beginEditing(NSTextField* field) {
    editing = Ref<NSTextField>::retain(field);
    // The editor starts with everything selected and remembers this text, which endEditing() puts
    // back on Escape.
    editor.emplace(field->text());
    showEditing();
}

void ScreenWindow::Impl::showEditing() {
    // Run after each edit, so the field shows the typed text without its action being called; that
    // waits for the commit.
    editing->setStringValue(editor->text());
    editing->setEditingState(true, editor->caret(), editor->allSelected());
}

void ScreenWindow::Impl::endEditing(bool commit) {
    // Both are taken out before the field is touched, so an action that leads back here finds no
    // edit in progress and returns. The resets are needed because an optional that was moved from
    // still counts as filled.
    Ref<NSTextField> field = std::move(editing);
    std::optional<FieldEditor> state = std::move(editor);
    editing.reset();
    editor.reset();
    if (!field || !state) return;
    field->setEditingState(false);
    // The field shows the text in force again; a commit then hands the typed
    // text over as the person's entry, and the action decides what stays.
    field->setStringValue(state->original());
    // Unchanged text is not handed over, so merely clicking in and out of a field does not run its
    // action.
    if (commit && state->text() != state->original()) field->userSetStringValue(state->text());
}

void ScreenWindow::Impl::editKey(xcb_keysym_t sym, uint16_t state) {
    // Valid only while editing; the cases that call endEditing() empty editor and so return at
    // once instead of reaching showEditing().
    FieldEditor& ed = *editor;
    const bool control = state & XCB_MOD_MASK_CONTROL;
    switch (sym) {
    case XK_Return:
    case XK_KP_Enter:
    case XK_Tab:
    case XK_ISO_Left_Tab: endEditing(true); return;
    case XK_Escape: endEditing(false); return;
    case XK_BackSpace: ed.backspace(); break;
    case XK_Delete:
    case XK_KP_Delete: ed.deleteForward(); break;
    case XK_Left:
    case XK_KP_Left: ed.left(); break;
    case XK_Right:
    case XK_KP_Right: ed.right(); break;
    case XK_Home:
    case XK_KP_Home: ed.home(); break;
    case XK_End:
    case XK_KP_End: ed.end(); break;
    default:
        // With Ctrl held only A does something. The other combinations return here, so Ctrl+C does
        // not type a "c".
        if (control) {
            if (sym == XK_a || sym == XK_A) ed.selectAll();
            else return;
        } else {
            const std::string text = typedText(sym);
            // Shift, function keys and the like have no text, and the field stays as it is.
            if (text.empty()) return;
            ed.insert(text);
        }
    }
    showEditing();
}

void ScreenWindow::Impl::stepHeld() {
    if (!heldStepper || Clock::now() < nextRepeat) return;
    // Counting from the due time, not from now, keeps the average rate although the timer only
    // looks every 0.02 s: due at 10.00 and seen at 10.01, the next step is still at 10.08.
    nextRepeat += kRepeatIntervalSeconds;
    if (nextRepeat < Clock::now()) nextRepeat = Clock::now() + kRepeatIntervalSeconds;  // no bursts after a stall
    // The action may lead to releaseStepper(), which drops heldStepper; this reference keeps the
    // stepper alive through the call.
    Ref<NSStepper> stepper = heldStepper;
    if (heldUp) stepper->userIncrement();
    else stepper->userDecrement();
}

void ScreenWindow::Impl::releaseStepper() {
    heldStepper.reset();
    if (loop && repeatTimer) loop->removeTimer(repeatTimer);
    // 0 means no timer, so a second call, as from the destructors, removes nothing.
    repeatTimer = 0;
}

void ScreenWindow::Impl::close() {
    if (closed) return;
    closed = true;
    // The window goes away at once; whatever its owner does on closing (stop
    // the audio, save) happens after the person has seen it close.
    if (topLevel && xWindow && !connection.broken()) {
        xcb_unmap_window(connection.xcb(), xWindow);
        connection.flush();
    }
    if (onClose) {
        std::function<void()> handler = onClose;
        handler();
    }
}

// ---------------------------------------------------------------------------

std::unique_ptr<ScreenWindow> ScreenWindow::open(NSWindow* window, const ScreenWindowOptions& options,
                                                 std::string* error) {
    // A null result means failure, with the reason in error if the caller passed one.
    if (!window) {
        if (error) *error = "no window to show";
        return nullptr;
    }
    if (options.scale < 1 || options.scale > ScreenWindowOptions::kMaxScale) {
        if (error) *error = "the scale must be 1 to " + std::to_string(ScreenWindowOptions::kMaxScale);
        return nullptr;
    }
    // A std::runtime_error from connecting or from create() becomes a null result with its
    // message. What was already built is released as impl goes out of scope.
    try {
        auto impl = std::make_unique<Impl>(window, options);
        impl->create();
        return std::unique_ptr<ScreenWindow>(new ScreenWindow(std::move(impl)));
    } catch (const std::runtime_error& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

ScreenWindow::ScreenWindow(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

ScreenWindow::~ScreenWindow() {
    // The timer, the observer and the descriptor watch all point into this object, so they are
    // taken off the loop before mImpl is destroyed.
    if (mImpl->loop) {
        mImpl->releaseStepper();
        mImpl->loop->removeObserver(mImpl->queuedEvents);
        mImpl->loop->removeFileDescriptor(connectionDescriptor());
    }
}

uint32_t ScreenWindow::windowId() const { return mImpl->holder ? mImpl->holder : mImpl->xWindow; }

int ScreenWindow::connectionDescriptor() const { return xcb_get_file_descriptor(mImpl->connection.xcb()); }

void ScreenWindow::processEvents() {
    Impl& impl = *mImpl;
    if (impl.connection.broken()) {
        // A broken connection stays readable: watching it would spin the loop.
        if (impl.loop) impl.loop->removeFileDescriptor(connectionDescriptor());
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(impl.connection.xcb())) {
        impl.handle(event);
        free(event);
    }
    impl.moveIntoParent();
    if (!impl.loop) impl.stepHeld();  // an embedding host's idle calls run the repeats
    impl.connection.flush();
}

void ScreenWindow::attachToRunLoop(NSRunLoop* loop) {
    // Set first, because the processEvents() call below already acts differently with a loop.
    mImpl->loop = loop;
    loop->addFileDescriptor(connectionDescriptor(), [this] { processEvents(); }, {NSDefaultRunLoopMode});
    // Any call that waits for a reply (cairo's drawing makes some) reads the
    // events that came with it into xcb's queue, where the descriptor no
    // longer shows them: after every pass, what is queued is handled too.
    mImpl->queuedEvents = loop->addObserver([this] {
        Impl& impl = *mImpl;
        if (impl.connection.broken()) return;
        // Takes only what xcb has already read and does not touch the socket; new input wakes the
        // loop through the descriptor.
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(impl.connection.xcb())) {
            impl.handle(event);
            free(event);
        }
        impl.connection.flush();
    });
    // Handles what arrived before the descriptor was watched, such as the first expose.
    processEvents();
}

void ScreenWindow::setContextMenu(NSPopUpButton* menu) { mImpl->contextMenu = Ref<NSPopUpButton>::retain(menu); }

void ScreenWindow::setCloseHandler(std::function<void()> handler) { mImpl->onClose = std::move(handler); }

void ScreenWindow::setKeyHandler(std::function<bool(const std::string&)> handler) { mImpl->onKey = std::move(handler); }

bool ScreenWindow::lost(std::string* why) const {
    // Asks the connection anew each time; why is left untouched while the display is still there.
    if (!mImpl->connection.broken()) return false;
    if (why) *why = "the connection to the display was lost";
    return true;
}
