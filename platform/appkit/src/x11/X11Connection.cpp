/*
 * Opens a connection to the X server and does the work that windows on it share: making them,
 * setting their properties, reading keys and bringing scaled pixels to the screen. The constructor
 * settles the screen, the root visual and whether raw pixels can be sent, and the later calls
 * build on those choices. Pixels take one of two ways: putScaled sends them straight to the
 * server, and where it returns false copyScaled draws them through cairo. Window, property and
 * pixel requests are queued without xcb_flush, so the caller flushes when they must take effect.
 */
#include "X11Connection.h"

#include <cairo-xcb.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>


namespace appkit_internal::x11 {
namespace {

// One xcb_connect at a time in the process: libXau's lookup of the authority
// file inside it keeps a static buffer, so two of our windows connecting from
// two threads at once would race in it.
xcb_connection_t* connectToDisplay(const char* display, int* screenNumber) {
    static std::mutex connecting;
    std::lock_guard lock(connecting);
    return xcb_connect(display, screenNumber);
}

}  // namespace

Connection::Connection(const std::string& display) {
    const char* name = display.empty() ? nullptr : display.c_str();
    int screenNumber = 0;
    mXcb = connectToDisplay(name, &screenNumber);
    // xcb_connect returns an object even on failure, and it still has to be released with
    // xcb_disconnect. The destructor does not run when a constructor throws, so each throw here
    // cleans up first.
    if (xcb_connection_has_error(mXcb)) {
        xcb_disconnect(mXcb);
        mXcb = nullptr;
        const char* shown = name ? name : std::getenv("DISPLAY");
        // An empty DISPLAY is reported the same way as an unset one.
        throw std::runtime_error(shown && *shown ? std::string("cannot open the display ") + shown
                                                 : std::string("no display (DISPLAY is not set)"));
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(mXcb));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    mScreen = it.data;
    // The screen gives only the root visual's id, while cairo needs the whole record, so the
    // depths are searched for it. The break leaves the inner loop, and !mVisual then ends the
    // outer one.
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(mScreen); d.rem && !mVisual; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == mScreen->root_visual) {
                mVisual = v.data;
                break;
            }
    if (!mVisual) {
        xcb_disconnect(mXcb);
        mXcb = nullptr;
        throw std::runtime_error("the display offers no visual to draw on");
    }
    mKeys = xcb_key_symbols_alloc(mXcb);
    const xcb_setup_t* setup = xcb_get_setup(mXcb);
    // putScaled sends pixel words unconverted, so it is allowed only for 24-bit depth in 32-bit
    // pixels, least significant byte first, with red, green and blue in the places cairo keeps
    // them.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == mScreen->root_depth && f.data->bits_per_pixel == 32)
            mPutImage = mScreen->root_depth == 24 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                        mVisual->red_mask == 0xff0000 && mVisual->green_mask == 0xff00 && mVisual->blue_mask == 0xff;
    // Counted in units of four bytes, not in bytes.
    mMaxRequestUnits = xcb_get_maximum_request_length(mXcb);
}

Connection::~Connection() {
    // The cairo device uses the connection, so it must be finished before xcb_disconnect.
    if (mCairo) {
        cairo_device_finish(mCairo);
        cairo_device_destroy(mCairo);
    }
    if (mKeys) xcb_key_symbols_free(mKeys);
    if (mXcb) xcb_disconnect(mXcb);
}

// The first use of a name waits for the server's reply, and later ones come from mAtoms. A failed
// lookup is remembered as XCB_ATOM_NONE and not tried again.
xcb_atom_t Connection::atom(std::string_view name) {
    for (const auto& [n, a] : mAtoms)
        if (n == name) return a;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(mXcb, xcb_intern_atom(mXcb, 0, uint16_t(name.size()), name.data()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    mAtoms.emplace_back(std::string(name), a);
    return a;
}

xcb_keysym_t Connection::keysym(xcb_keycode_t code, uint16_t state) {
    xcb_keysym_t sym = xcb_key_symbols_get_keysym(mKeys, code, (state & XCB_MOD_MASK_SHIFT) ? 1 : 0);
    // A key without a shifted symbol gives its plain one.
    if (sym == 0) sym = xcb_key_symbols_get_keysym(mKeys, code, 0);
    return sym;
}

xcb_window_t Connection::createWindow(xcb_window_t parent, int x, int y, int width, int height,
                                      bool overrideRedirect, uint32_t eventMask, xcb_void_cookie_t* check) {
    const xcb_window_t w = xcb_generate_id(mXcb);
    // Order of the values: as the mask bits.
    const uint32_t values[] = {mScreen->black_pixel, mScreen->black_pixel, overrideRedirect ? 1u : 0u, eventMask,
                               mScreen->default_colormap};
    // Border pixel and colormap are given explicitly because the defaults come from the parent,
    // and creation fails if the parent's depth or visual differs from the root's.
    const uint32_t mask =
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
    const xcb_void_cookie_t cookie =
        xcb_create_window_checked(mXcb, mScreen->root_depth, w, parent, int16_t(x), int16_t(y), uint16_t(width),
                                  uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, mScreen->root_visual, mask, values);
    // A caller that passes `check` must collect the result with xcb_request_check. Otherwise any
    // error is dropped and never reaches the event queue.
    if (check) *check = cookie;
    else xcb_discard_reply(mXcb, cookie.sequence);
    return w;
}

// `count` is in items of `format` bits: 18 for 18 32-bit values, bytes for 8-bit text.
void Connection::setProperty(xcb_window_t w, std::string_view property, std::string_view type, int format,
                             const void* data, uint32_t count) {
    xcb_change_property(mXcb, XCB_PROP_MODE_REPLACE, w, atom(property), atom(type), uint8_t(format), count, data);
}

void Connection::setText(xcb_window_t w, std::string_view property, std::string_view utf8) {
    setProperty(w, property, "UTF8_STRING", 8, utf8.data(), uint32_t(utf8.size()));
}

// WM_CLASS is two strings, each ended by a zero byte. "lumo-tuner" serves as both, giving 2 * (10
// + 1) = 22 bytes.
void Connection::setClass(xcb_window_t w, std::string_view instanceAndClass) {
    std::string value(instanceAndClass);
    value += '\0';
    value += instanceAndClass;
    value += '\0';
    xcb_change_property(mXcb, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(value.size()), value.data());
}

void Connection::copyScaled(cairo_surface_t* source, cairo_surface_t* target, int scale, int x, int y, int width,
                            int height) {
    cairo_t* cr = cairo_create(target);
    cairo_rectangle(cr, x, y, width, height);
    // Clipped before scaling, because the rectangle is in target pixels.
    cairo_clip(cr);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

bool Connection::putScaled(cairo_surface_t* source, xcb_window_t target, xcb_gcontext_t gc, int scale, int x, int y,
                           int width, int height, std::vector<uint32_t>& scratch) {
    if (!mPutImage) return false;
    cairo_surface_flush(source);
    const int sourceWidth = cairo_image_surface_get_width(source), sourceHeight = cairo_image_surface_get_height(source);
    x = std::max(0, x);
    y = std::max(0, y);
    // Trims to the scaled source so that no read passes its edge: a 300-pixel source at scale 2,
    // with x 590 and width 40, leaves 10.
    width = std::min(width, sourceWidth * scale - x);
    height = std::min(height, sourceHeight * scale - y);
    if (width <= 0 || height <= 0) return true;
    const unsigned char* data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    const int rowsPerRequest = rowsPerPutImage(mMaxRequestUnits, width);
    // Goes in strips that fit the server's request limit: 500 rows at 200 a request go as 200, 200
    // and 100. The loop needs at least one row per request to advance.
    for (int top = y; top < y + height; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, y + height - top);
        scratch.resize(size_t(width) * size_t(rows));
        for (int r = 0; r < rows; ++r) {
            // Dividing by the scale repeats source rows: at scale 2, target rows 6 and 7 both read
            // row 3.
            const auto* in = reinterpret_cast<const uint32_t*>(data + size_t((top + r) / scale) * size_t(stride));
            uint32_t* out = scratch.data() + size_t(r) * size_t(width);
            if (scale == 1) std::memcpy(out, in + x, size_t(width) * 4);
            else
                for (int i = 0; i < width; ++i) out[i] = in[(x + i) / scale];
        }
        // xcb is done with the data when this returns, so the next strip can reuse `scratch`.
        xcb_put_image(mXcb, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, uint16_t(width), uint16_t(rows), int16_t(x),
                      int16_t(top), 0, 24, uint32_t(scratch.size() * 4),
                      reinterpret_cast<const uint8_t*>(scratch.data()));
    }
    return true;
}

// The caller owns the surface. The first one's device is kept with a reference of its own, so the
// destructor can finish it after the surfaces are gone.
cairo_surface_t* Connection::surfaceFor(xcb_window_t w, int width, int height) {
    cairo_surface_t* surface = cairo_xcb_surface_create(mXcb, w, mVisual, width, height);
    if (!mCairo && cairo_surface_get_device(surface))
        mCairo = cairo_device_reference(cairo_surface_get_device(surface));
    return surface;
}

}  // namespace appkit_internal::x11
