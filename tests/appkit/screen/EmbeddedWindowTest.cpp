// A ScreenWindow made inside another program's window (as a plug-in host gives
// one) and pumped only by processEvents(), no run loop: it is the host
// window's child, shows what the window drew, and takes a menu choice made
// with the pointer and the keys through XTEST on an X server of the test's own.
#include "FakeInput.h"
#include "Xvfb.h"
#include "appkit/AppKit.h"
#include "appkit/ScreenWindow.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <chrono>
#include <thread>
#include <xcb/xcb.h>

namespace {

class EmbeddedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.started());
        host = xcb_connect(x.display().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(host), 0);
        screen = xcb_setup_roots_iterator(xcb_get_setup(host)).data;
        parent = xcb_generate_id(host);
        xcb_create_window(host, XCB_COPY_FROM_PARENT, parent, screen->root, 50, 40, 400, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(host, parent);
        xcb_flush(host);

        window = NSWindow::windowWithContentSize(NSMakeSize(300, 120));
        Ref<NSView> content = NSView::create(NSMakeRect(0, 0, 300, 120));
        content->setBackgroundColor(NSColor::colorWithHexString("#204060").get());
        popup = NSView::create<NSPopUpButton>(NSMakeRect(10, 10, 120, 24));
        for (const char* title : {"One", "Two", "Three"}) popup->addItemWithTitle(title);
        content->addSubview(popup.get());
        window->setContentView(content.get());
        window->display();
    }
    void TearDown() override {
        screenWindow.reset();
        if (host) xcb_disconnect(host);
    }
    // What an embedding host's idle callback does, until `done` or two seconds.
    template <class Done>
    bool pumpUntil(Done done) {
        for (int i = 0; i < 200; ++i) {
            screenWindow->processEvents();
            window->displayIfNeeded();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    livetest::Xvfb x;
    xcb_connection_t* host = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t parent = 0;
    Ref<NSWindow> window;
    Ref<NSPopUpButton> popup;
    std::unique_ptr<ScreenWindow> screenWindow;
};

TEST_F(EmbeddedWindow, IsTheHostWindowsChildShowsTheDrawingAndTakesAMenuChoice) {
    ScreenWindowOptions options;
    options.parentWindow = parent;
    options.display = x.display();
    std::string error;
    screenWindow = ScreenWindow::open(window.get(), options, &error);
    ASSERT_NE(screenWindow, nullptr) << error;

    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(host, xcb_query_tree(host, screenWindow->windowId()), nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->parent, parent);
    free(tree);

    // The background as the server has it, beside the pop-up.
    auto pixel = [&](int px, int py) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            host, xcb_get_image(host, XCB_IMAGE_FORMAT_Z_PIXMAP, screenWindow->windowId(), int16_t(px), int16_t(py), 1, 1, ~0u),
            nullptr);
        uint32_t value = image ? *reinterpret_cast<const uint32_t*>(xcb_get_image_data(image)) & 0xffffff : 0;
        free(image);
        return value;
    };
    EXPECT_TRUE(pumpUntil([&] { return pixel(200, 20) == 0x204060; })) << std::hex << pixel(200, 20);

    // Press and release on the pop-up (its centre, y counted from the top),
    // then Down and Return in the menu.
    livetest::FakeInput user(host);
    ASSERT_TRUE(user.click(screenWindow->windowId(), 70, 120 - 22));
    pumpUntil([] { return false; });  // the menu opens; nothing is chosen yet
    EXPECT_EQ(popup->indexOfSelectedItem(), 0);
    ASSERT_TRUE(user.type({XK_Down, XK_Return}));
    EXPECT_TRUE(pumpUntil([&] { return popup->indexOfSelectedItem() == 1; }));
}

}  // namespace
