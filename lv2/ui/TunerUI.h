#pragma once
// The panel inside an LV2 host's window. The UI holds a private instance of
// the tuner unit, created from the component bundle beside it, and opens the
// panel bound to it exactly as lumo-tuner does, so the panel, its interface
// file and artwork are the same. The host's control ports are mirrored onto the
// private unit's parameters: port_event sets them (the panel hears it through
// its own listener), and a listener of the UI's own sends the panel's changes
// back through write_function. Everything runs in the host's calls, on the
// host's UI thread: each instance has a main context of its own (its run loop
// and clock), bound for the length of each call, so two instances, two hosts'
// UIs or the host's own toolkit never share a main thread or a clock with it.
#include <lv2/ui/ui.h>

#include <array>
#include <memory>
#include <string>

#include "TunerSession.h"
#include "appkit/ScreenWindow.h"
#include "audiounit/AUListener.h"
#include "foundation/MainContext.h"

struct xcb_connection_t;

namespace lumo::lv2 {

class TunerUI {
public:
    struct HostOffer {
        uint32_t parentWindow = 0;
        const LV2UI_Resize* resize = nullptr;
        double sampleRate = 48000;
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
    };
    // [UI thread] nullptr, with the reason in `error`, when the panel cannot be opened.
    static std::unique_ptr<TunerUI> open(const std::string& bundlePath, const HostOffer& host, std::string* error);
    ~TunerUI();
    TunerUI(const TunerUI&) = delete;
    TunerUI& operator=(const TunerUI&) = delete;

    uint32_t windowId() const { return mHolder != 0 ? mHolder : mWindow->windowId(); }
    // [UI thread] a control port's value from the host
    void portEvent(uint32_t port, float value);
    // [UI thread] one pass of the instance's run loop and the window's events; nonzero: close
    int idle();

private:
    explicit TunerUI(const HostOffer& host);
    static void onParameter(void* self, void* object, const AudioUnitParameter* parameter, Float32 value);

    // First: it outlives everything below, which lives in it.
    MainContext mContext;
    HostOffer mHost;
    std::unique_ptr<host::TunerSession> mSession;
    std::unique_ptr<ScreenWindow> mWindow;
    AUParameterListenerRef mListener = nullptr;
    // What the host last holds on each parameter port: a change heard from the
    // panel goes out only when it differs, so the host's own writes do not echo.
    std::array<float, 4> mHostValues{};
    bool mClosed = false;
    // The panel's window lives in a holder of the UI's own, made inside the
    // host's window. Hosts may hand over a parent their toolkit has not yet sent
    // to the display: the holder then waits on the root and moves in once the
    // display knows the parent.
    xcb_connection_t* mXcb = nullptr;
    uint32_t mHolder = 0;
    bool mReparented = false;
    bool parentKnown() const;
    bool windowKnown(uint32_t window) const;  // polls for up to a second
    void moveIntoParent();
};

}  // namespace lumo::lv2
