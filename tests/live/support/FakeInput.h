#pragma once
// A user's pointer and keys on an X server of the test's own, through XTEST:
// what the server then sends the windows is what a real click or key sends.
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace livetest {

class FakeInput {
public:
    explicit FakeInput(xcb_connection_t* x) : mX(x), mRoot(xcb_setup_roots_iterator(xcb_get_setup(x)).data->root) {}

    void send(uint8_t type, uint8_t detail, int16_t rootX = 0, int16_t rootY = 0) {
        xcb_test_fake_input(mX, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? mRoot : XCB_NONE, rootX,
                            rootY, 0);
        xcb_flush(mX);
    }
    // Presses and releases each key in turn; false at a key the keyboard has no code for.
    bool type(const std::vector<xcb_keysym_t>& keys) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(mX);
        bool typed = true;
        for (xcb_keysym_t sym : keys) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
            typed = codes != nullptr;
            if (!typed) break;
            send(XCB_KEY_PRESS, codes[0]);
            send(XCB_KEY_RELEASE, codes[0]);
            free(codes);
        }
        xcb_key_symbols_free(symbols);
        return typed;
    }
    // The first button pressed and released at (x, y) in `window`; false when the point cannot be placed.
    bool click(xcb_window_t window, int x, int y) {
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            mX, xcb_translate_coordinates(mX, window, mRoot, int16_t(x), int16_t(y)), nullptr);
        if (at == nullptr) return false;
        send(XCB_MOTION_NOTIFY, 0, at->dst_x, at->dst_y);
        free(at);
        send(XCB_BUTTON_PRESS, 1);
        send(XCB_BUTTON_RELEASE, 1);
        return true;
    }

private:
    xcb_connection_t* mX;
    xcb_window_t mRoot;
};

}  // namespace livetest
