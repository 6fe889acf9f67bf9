#pragma once
// An NSWindow shown on an X display (X11 through xcb, drawn with cairo;
// XWayland covers Wayland desktops). The offscreen window still does all the
// drawing: this shows its backing image, copies what each drawing changed, and
// routes the pointer and the keys through hit testing to the controls' user
// methods, as a desktop program does:
// - a pop-up opens its menu in a menu window of its own (mouse: press-drag-
//   release or click; keys: Up, Down, Home, End, Return; Escape or a click
//   outside cancels), with an item's tool tip beside it while it is highlighted;
// - an editable text field takes focus on a click (its text selected), takes
//   typing, commits on Return (and when focus leaves), reverts on Escape;
// - a stepper's arrows step once per click and repeat while held;
// - NSBeep rings the X bell.
// A top-level window has a title, an icon, a close button and Ctrl+Q; one made
// inside a given parent window (a plug-in host's) is a plain child window,
// which may be of another visual, and which waits, unmapped, for a parent the
// display does not know yet. Each window has a connection of its own; the
// server knows the window when open returns.
// Either is driven by processEvents(), which never waits: a host with a run
// loop attaches it (the connection's descriptor wakes the loop), an embedding
// host calls it from its idle callback.
// [main thread], all of it; imageFromICNSFile is [any thread].
#include "appkit/Image.h"
#include "appkit/PopUpButton.h"
#include "appkit/Window.h"
#include "foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <string>

// A pop-up's menu window: items kMenuItemHeight points high under
// kMenuPadding points of margin, for hosts and tests that point at items.
constexpr double kMenuItemHeight = 22;
constexpr double kMenuPadding = 4;

struct ScreenWindowOptions {
    std::string title;          // top-level windows
    Ref<NSImage> icon;          // top-level windows; nullptr: none
    int scale = 1;              // whole pixels per point, 1 to kMaxScale
    uint32_t parentWindow = 0;  // an X window to live inside; 0: a top-level window
    std::string display;        // "": $DISPLAY
    static constexpr int kMaxScale = 8;
};

class ScreenWindow {
public:
    // nullptr, with a one-line reason, when there is no display or the window
    // cannot be made. The window is mapped and shows the backing image.
    static std::unique_ptr<ScreenWindow> open(NSWindow* window, const ScreenWindowOptions& options,
                                              std::string* error);
    ~ScreenWindow();  // unmaps and destroys the windows, closes the connection
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    uint32_t windowId() const;
    int connectionDescriptor() const;

    // Handles every event that has arrived and a held stepper's repeat when it
    // is due; never waits.
    void processEvents();
    // The descriptor wakes `loop`, which then processes the events; while an
    // arrow is held a timer runs the repeats. Detached on destruction.
    void attachToRunLoop(NSRunLoop* loop);

    // A menu the window adds beside the panel's controls: the pointer's third
    // button opens it where it is pressed, and choosing an item sends the
    // pop-up's action as a click on the pop-up would. nullptr: none. Retained.
    void setContextMenu(NSPopUpButton* menu);

    // Called once when the person closes the window (close button, Ctrl+Q) or
    // someone else destroys it.
    void setCloseHandler(std::function<void()> handler);
    // Hears the text of each key pressed without Control while no menu is
    // open and no field is being edited ("l", "]", "4"); answers whether it
    // used the key.
    void setKeyHandler(std::function<bool(const std::string& typed)> handler);
    // The connection to the display broke: true, and `why` says so in a line.
    bool lost(std::string* why) const;

    struct Impl;

private:
    explicit ScreenWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

// The first PNG picture in an .icns file (as the component's icon is made);
// nullptr when the file has none or cannot be read.
Ref<NSImage> imageFromICNSFile(const std::string& path);
