#pragma once
// One connection to an X display and what every window on it needs: the
// screen, a visual cairo can draw on, the atoms, the keyboard map, and the
// plumbing for windows of our own (creation, properties, copying a cairo image
// onto a window at a whole-number scale). [main thread]: the window's.
#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace appkit_internal::x11 {

class Connection {
public:
    // Throws std::runtime_error with a one-line reason.
    explicit Connection(const std::string& display);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* xcb() const { return mXcb; }
    xcb_screen_t* screen() const { return mScreen; }
    xcb_visualtype_t* visual() const { return mVisual; }
    bool broken() const { return xcb_connection_has_error(mXcb) != 0; }

    xcb_atom_t atom(std::string_view name);  // interned once
    // The keysym of a key event, with Shift (column 1) when it is held.
    xcb_keysym_t keysym(xcb_keycode_t code, uint16_t state);
    // After a MappingNotify: the keyboard map changed (a tool remapped a key).
    void refreshKeyboard(xcb_mapping_notify_event_t* e) { xcb_refresh_keyboard_mapping(mKeys, e); }

    // An input-output window of the root visual, with its own border pixel
    // and the screen's colormap, so that it may live in a parent of another
    // visual (a toolkit's); not mapped. The request is checked: `check`
    // answers whether the server made it (one round trip).
    xcb_window_t createWindow(xcb_window_t parent, int x, int y, int width, int height, bool overrideRedirect,
                              uint32_t eventMask, xcb_void_cookie_t* check = nullptr);
    void setProperty(xcb_window_t w, std::string_view property, std::string_view type, int format,
                     const void* data, uint32_t count);
    void setText(xcb_window_t w, std::string_view property, std::string_view utf8);  // UTF8_STRING
    void setClass(xcb_window_t w, std::string_view instanceAndClass);                  // WM_CLASS

    // Copies `source` (ARGB32, points) onto `target` (a cairo surface of the
    // window, pixels = points x scale), inside the device rectangle given in
    // window pixels, with nearest-neighbour scaling so pixels stay sharp.
    static void copyScaled(cairo_surface_t* source, cairo_surface_t* target, int scale, int x, int y, int width,
                           int height);
    // As copyScaled, straight onto a window of the root visual with PutImage
    // requests of whole rows (no round trip, no upload of the whole source):
    // when the screen keeps 24-bit colour in 32-bit pixels, the byte order of
    // cairo's ARGB32. false when it does not (then copyScaled serves).
    // `scratch` is kept by the caller so that steady drawing allocates nothing.
    bool putScaled(cairo_surface_t* source, xcb_window_t target, xcb_gcontext_t gc, int scale, int x, int y, int width,
                   int height, std::vector<uint32_t>& scratch);
    // A cairo surface drawing onto the window. Every surface is destroyed
    // before the connection.
    cairo_surface_t* surfaceFor(xcb_window_t w, int width, int height);

    void flush() { xcb_flush(mXcb); }

    // The rows of `width` 32-bit pixels one PutImage request carries, header
    // included, when the server takes requests of `maxRequestUnits` 4-byte
    // units (a megabyte at most: plenty for a panel).
    static constexpr int rowsPerPutImage(uint32_t maxRequestUnits, int width) {
        constexpr uint64_t kHeaderBytes = 24, kMostBytes = 1u << 20;
        const uint64_t bytes = std::min<uint64_t>(uint64_t(maxRequestUnits) * 4, kMostBytes);
        const uint64_t room = bytes > kHeaderBytes ? bytes - kHeaderBytes : 0;
        return int(std::max<uint64_t>(1, room / (4 * uint64_t(std::max(1, width)))));
    }

private:
    xcb_connection_t* mXcb = nullptr;
    xcb_screen_t* mScreen = nullptr;
    xcb_visualtype_t* mVisual = nullptr;
    xcb_key_symbols_t* mKeys = nullptr;
    bool mPutImage = false;   // the screen takes ARGB32 rows as they are
    uint32_t mMaxRequestUnits = 0;  // the server's largest request, in 4-byte units
    std::vector<std::pair<std::string, xcb_atom_t>> mAtoms;
    // Cairo's record of this connection (its setup, its screens), kept in a
    // process-wide list under the connection's address: finished before the
    // connection closes, or a later connection at the same address finds it.
    cairo_device_t* mCairo = nullptr;
};

}  // namespace appkit_internal::x11
