#include "TunerUI.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <xcb/xcb.h>

#include "HostError.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"
#include "appkit/ClassRegistry.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "link/TunerLinkViewFactory.h"

namespace lumo::lv2 {
namespace {

// The component bundle the panel bundle comes from, as the UI's bundle carries it.
constexpr const char* kComponentName = "LumoStrobeTunerAU.component";
constexpr uint32_t kParameterPorts = 4;
static_assert(kPortReference == 0 && kPortTranspose == kParameterPorts - 1);

// The panel bundle inside the component, where the unit's property 31 points.
host::PanelLocation loadComponentsPanel(const std::string& componentPath) {
    NSBundle* component = NSBundle::bundleWithPath(componentPath);
    if (component == nullptr) throw host::HostError(componentPath + ": the component bundle is missing");
    const std::string panelPath = component->pathForResource(kTunerUnitPanelResource, "bundle");
    if (panelPath.empty()) throw host::HostError(componentPath + ": the component bundle has no panel");
    // The panel's code is linked into this shared object, not loaded from the
    // bundle: the bundle gives its resources.
    NSBundle* panel = NSBundle::bundleWithPath(panelPath);
    if (panel == nullptr || !NSBundle::setBundleForCodeAt(reinterpret_cast<const void*>(&loadComponentsPanel), panel))
        throw host::HostError(panelPath + ": the panel bundle is missing or has no Info.plist");
    return host::PanelLocation{panelPath, kTunerUnitPanelFactoryClass};
}

// A plug-in that runs but has sent no block for this long is asked again.
constexpr double kAskAgainSeconds = 1.0;

}  // namespace

TunerUI::TunerUI(const HostOffer& host) : mHost(host) {
    if (host.map != nullptr) {
        mCaptureUrids = CaptureUrids(*host.map);
        mMapped = true;
    }
}

std::unique_ptr<TunerUI> TunerUI::open(const std::string& bundlePath, const HostOffer& host, std::string* error) {
    std::unique_ptr<TunerUI> ui(new TunerUI(host));
    try {
        auto link = std::make_unique<PortTunerLink>(host.write, host.controller, host.sampleRate);
        ui->mLink = link.get();
        ui->mPanel = std::make_unique<host::PanelHost>(
            loadComponentsPanel(bundlePath + "/" + kComponentName), [&link](NSObject* factory) -> NSView* {
                auto* linkFactory = dynamic_cast<TunerLinkViewFactory*>(factory);
                return linkFactory != nullptr ? linkFactory->uiViewForLink(std::move(link)) : nullptr;
            });
        // The panel made no view: the link went with the factory's refusal.
        if (link) ui->mLink = nullptr;
        // A musician's panel in a DAW: precise, tenths, sensitivity, idle
        // state, the strobe at display rate.
        ui->choose("setDisplay:", make<NSString>("musician").get());
        // The values the binding sent out come back to the panel.
        NSRunLoop::mainRunLoop()->runUntilIdle(NSDefaultRunLoopMode);
        ScreenWindowOptions options;
        options.parentWindow = host.parentWindow;
        if (host.parentWindow != 0) {
            ui->mXcb = connectToDisplay(nullptr, nullptr);
            if (xcb_connection_has_error(ui->mXcb)) {
                *error = "cannot connect to the X display";
                return nullptr;
            }
            // The panel's window has the screen's visual; a toolkit's parent may
            // have another, so a holder of that visual, with its own colormap
            // and border, sits between them.
            xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(ui->mXcb)).data;
            const bool known = ui->parentKnown();
            const NSSize size = ui->mPanel->window()->contentSize();
            ui->mHolder = xcb_generate_id(ui->mXcb);
            const uint32_t values[] = {screen->black_pixel, 1, screen->default_colormap};
            xcb_generic_error_t* failure = xcb_request_check(
                ui->mXcb, xcb_create_window_checked(ui->mXcb, screen->root_depth, ui->mHolder,
                                                    known ? host.parentWindow : screen->root, 0, 0,
                                                    uint16_t(size.width), uint16_t(size.height), 0,
                                                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                                                    XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
                                                    values));
            if (failure != nullptr) {
                std::free(failure);
                ui->mHolder = 0;
                *error = "cannot make a window in the host's window";
                return nullptr;
            }
            xcb_map_window(ui->mXcb, ui->mHolder);
            xcb_flush(ui->mXcb);
            ui->mReparented = known;
            options.parentWindow = ui->mHolder;
        }
        ui->mWindow = ScreenWindow::open(ui->mPanel->window(), options, error);
        if (!ui->mWindow) return nullptr;
        // The host asks the display about the window as soon as it has its id.
        if (ui->mXcb != nullptr && !ui->windowKnown(ui->mWindow->windowId())) {
            *error = "the panel's window did not appear on the display";
            return nullptr;
        }
        if (host.resize != nullptr) {
            const NSSize size = ui->mPanel->window()->contentSize();
            host.resize->ui_resize(host.resize->handle, int(size.width), int(size.height));
        }
    } catch (const std::exception& e) {
        *error = e.what();
        return nullptr;
    }
    ui->askForCapture(true);
    return ui;
}

void TunerUI::askForCapture(bool on) {
    if (!mMapped || mHost.write == nullptr) return;
    const LV2_Atom_Object request = captureRequest(mCaptureUrids, on);
    mHost.write(mHost.controller, kPortControl, uint32_t(sizeof(LV2_Atom) + request.atom.size),
                mCaptureUrids.eventTransfer, &request);
    mLastAsked = Clock::monotonic();
}

void TunerUI::atomEvent(uint32_t port, const LV2_Atom* atom, uint32_t size) {
    if (!mMapped || port != kPortNotify || size < sizeof(LV2_Atom) || size - sizeof(LV2_Atom) < atom->size) return;
    CaptureChunk chunk;
    if (!readCaptureChunk(atom, mCaptureUrids, &chunk)) return;
    mLastChunk = Clock::monotonic();
    if (mAssembly.add(chunk) && mLink != nullptr) {
        mLink->setSampleRate(chunk.rateHz);
        mLink->captureBlockArrived(mAssembly.block().data(), uint32_t(mAssembly.block().size()));
    }
}

bool TunerUI::parentKnown() const {
    xcb_generic_error_t* failure = nullptr;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        mXcb, xcb_get_window_attributes(mXcb, mHost.parentWindow), &failure);
    const bool known = reply != nullptr;
    std::free(reply);
    std::free(failure);
    return known;
}

bool TunerUI::windowKnown(uint32_t window) const {
    for (int attempt = 0; attempt < 200; ++attempt) {
        xcb_generic_error_t* failure = nullptr;
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(mXcb, xcb_get_window_attributes(mXcb, window), &failure);
        std::free(failure);
        if (reply != nullptr) {
            std::free(reply);
            return true;
        }
        struct timespec pause = {0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

void TunerUI::moveIntoParent() {
    if (mHolder == 0 || mReparented || !parentKnown()) return;
    xcb_reparent_window(mXcb, mHolder, mHost.parentWindow, 0, 0);
    xcb_map_window(mXcb, mHolder);
    xcb_flush(mXcb);
    mReparented = true;
}

TunerUI::~TunerUI() {
    if (mPanel) askForCapture(false);
    mWindow.reset();
    // The panel goes, and its link with it.
    mLink = nullptr;
    mPanel.reset();
    NSRunLoop::mainRunLoop()->runUntilIdle(NSDefaultRunLoopMode);
    if (mXcb != nullptr) {
        if (mHolder != 0) xcb_destroy_window(mXcb, mHolder);
        xcb_disconnect(mXcb);
    }
}

void TunerUI::choose(const char* selector, NSObject* value) {
    if (mPanel && mPanel->panelView() != nullptr) ClassRegistry::sendAction(selector, mPanel->panelView(), value);
}

void TunerUI::portEvent(uint32_t port, float value) {
    if (port == kPortSensitivity) {
        choose("setSensitivity:", NSNumber::numberWithDouble(value).get());
        return;
    }
    if (port >= kParameterPorts) {
        const double now = Clock::monotonic();
        if (now - std::max(mLastChunk, mLastAsked) > kAskAgainSeconds) askForCapture(true);
        return;
    }
    if (mLink != nullptr) mLink->portEvent(port, value);
}

int TunerUI::idle() {
    if (mClosed) return 1;
    moveIntoParent();
    NSRunLoop::mainRunLoop()->runOnce(NSDefaultRunLoopMode);
    mWindow->processEvents();
    std::string why;
    if (mWindow->lost(&why)) mClosed = true;
    return mClosed ? 1 : 0;
}

}  // namespace lumo::lv2
