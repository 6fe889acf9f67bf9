// Two instances of the panel's LV2 UI in one process, as a host with two
// tuners on two tracks has them: a small X11 host of the test's own loads the
// UI's shared object, gives each instance a window of its own (ui:parent) on
// an Xvfb of the test's own, drives them through the idle interface and sends
// each different port events. Each panel draws its own transposition (pixel
// for pixel as lumo-tuner's offscreen panel does), sends only its own panel
// actions through its own write function, and one keeps working after the
// other is cleaned up. The same on two host threads, one per instance.
#include "FakeInput.h"
#include "PanelPicture.h"
#include "Subprocess.h"
#include "TestFiles.h"
#include "TunerPorts.h"
#include "Xvfb.h"

#include <gtest/gtest.h>
#include <lv2/ui/ui.h>

#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

namespace {

using namespace lumo::lv2;
using namespace lumo::lv2test;

constexpr const char* kUiUri = "urn:lumo:strobe-tuner#ui";
// The transposition pop-up's title, in the panel's pixels from the top left.
constexpr Region kPopUp{506, 366, 198, 30};
// Inside the reference field, from the top left.
constexpr int kReferenceFieldX = 55, kReferenceFieldY = 380;

// The offscreen panel's pixels (0xRRGGBB, rows from the top) at transposition t.
Pixels offscreenPicture(const hosttest::TempFolder& folder, int transpose) {
    const std::string silence = folder.file("silence.wav");
    if (!hosttest::exists(silence))
        hosttest::writeTone(silence, 48000, 0.3, [](double) { return 440.0; }, [](double) { return 0.0; });
    const std::string shots = folder.file("t" + std::to_string(transpose + 20));
    const hosttest::RunResult run =
        hosttest::runTuner({"analyze", "--transpose", std::to_string(transpose), "--png", shots, silence});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> names = hosttest::listFolder(shots);
    return names.empty() ? Pixels{} : readPanelPng(shots + "/" + names.back());
}

// The UI's shared object, opened as a host opens it.
class UiLibrary {
public:
    UiLibrary() {
        mHandle = dlopen(LUMO_LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr) return;
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(mHandle, "lv2ui_descriptor"));
        for (uint32_t i = 0; entry != nullptr && entry(i) != nullptr; ++i)
            if (std::string(entry(i)->URI) == kUiUri) mDescriptor = entry(i);
        if (mDescriptor != nullptr)
            mIdle = static_cast<const LV2UI_Idle_Interface*>(mDescriptor->extension_data(LV2_UI__idleInterface));
    }
    ~UiLibrary() {
        if (mHandle != nullptr) dlclose(mHandle);
    }
    const LV2UI_Descriptor* descriptor() const { return mDescriptor; }
    const LV2UI_Idle_Interface* idle() const { return mIdle; }

private:
    void* mHandle = nullptr;
    const LV2UI_Descriptor* mDescriptor = nullptr;
    const LV2UI_Idle_Interface* mIdle = nullptr;
};

struct Write {
    uint32_t port;
    float value;
};

// One plug-in instance's side of the host: its window, the UI instance in it,
// and what the UI wrote to the plug-in's ports.
class HostedPanel {
public:
    HostedPanel(const UiLibrary& library, xcb_connection_t* x, xcb_window_t parent) : mLibrary(library), mX(x) {
        mParent = parent;
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent))};
        mResize.handle = this;
        mResize.ui_resize = [](LV2UI_Feature_Handle self, int width, int height) {
            static_cast<HostedPanel*>(self)->mSize = {width, height};
            return 0;
        };
        const LV2_Feature resizeFeature{LV2_UI__resize, &mResize};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        const LV2_Feature* features[] = {&parentFeature, &resizeFeature, &idleFeature, nullptr};
        LV2UI_Widget widget = nullptr;
        mHandle = library.descriptor()->instantiate(library.descriptor(), kMonoUri, LUMO_LV2_UI_BUNDLE, &HostedPanel::write,
                                                    this, &widget, features);
        mWidget = xcb_window_t(reinterpret_cast<uintptr_t>(widget));
    }
    ~HostedPanel() { cleanup(); }
    void cleanup() {
        if (mHandle != nullptr) mLibrary.descriptor()->cleanup(mHandle);
        mHandle = nullptr;
    }

    bool open() const { return mHandle != nullptr && mWidget != 0; }
    std::pair<int, int> size() const { return mSize; }
    xcb_window_t widget() const { return mWidget; }
    const std::vector<Write>& writes() const { return mWrites; }

    void portEvent(uint32_t port, float value) {
        mLibrary.descriptor()->port_event(mHandle, port, sizeof value, 0, &value);
    }
    int idle() { return mLibrary.idle()->idle(mHandle); }

    // The panel's pixels as the X server shows them in the host's window.
    Pixels region(Region r) const { return windowPixels(mX, mWidget, r); }
    // The windows in a host's window.
    static int childrenOf(xcb_connection_t* x, xcb_window_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr);
        const int n = tree != nullptr ? xcb_query_tree_children_length(tree) : -1;
        free(tree);
        return n;
    }
    int childrenOfParent() const { return childrenOf(mX, mParent); }

private:
    static void write(LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
        if (protocol == 0 && size == sizeof(float))
            static_cast<HostedPanel*>(self)->mWrites.push_back({port, *static_cast<const float*>(buffer)});
    }

    const UiLibrary& mLibrary;
    xcb_connection_t* mX;
    xcb_window_t mParent = 0;
    LV2UI_Resize mResize{};
    LV2UI_Handle mHandle = nullptr;
    xcb_window_t mWidget = 0;
    std::pair<int, int> mSize{0, 0};
    std::vector<Write> mWrites;
};

// Our shared objects mapped into this process other than the UI's own: the
// platform's libraries, the unit's and the panel's bundles.
std::vector<std::string> othersOfOursMapped() {
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(maps, line);)
        for (const char* name : {"liblumo_", "LumoStrobeTunerAU.so", "LumoStrobeTunerCocoaUI.so"})
            if (line.find(name) != std::string::npos && std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
    return found;
}

class TwoPanels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.started());
        // The UI, like any X client of the host's, finds the display here.
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        ASSERT_NE(library.descriptor(), nullptr) << dlerror();
        ASSERT_NE(library.idle(), nullptr);
        x = xcb_connect(xvfb.display().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(x), 0);
        screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        for (int i = 0; i < 2; ++i) {
            parents[i] = xcb_generate_id(x);
            xcb_create_window(x, XCB_COPY_FROM_PARENT, parents[i], screen->root, int16_t(20 + 780 * i), 20, 760, 460, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(x, parents[i]);
        }
        xcb_flush(x);
        popUpAt[0] = crop(offscreenPicture(folder, 3), kPopUp);
        popUpAt[1] = crop(offscreenPicture(folder, -2), kPopUp);
        ASSERT_FALSE(popUpAt[0].empty());
        ASSERT_NE(popUpAt[0], popUpAt[1]) << "the two transpositions' pictures must tell them apart";
    }
    void TearDown() override {
        if (x != nullptr) xcb_disconnect(x);
    }

    // Idle calls to every open panel, as a host's UI loop makes them, until
    // `done` or (by default) five seconds.
    template <class Done>
    bool idleUntil(const std::vector<HostedPanel*>& panels, Done done, int passes = 500) {
        for (int pass = 0; pass < passes; ++pass) {
            for (HostedPanel* p : panels) EXPECT_EQ(p->idle(), 0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool showsPopUp(const HostedPanel& panel, const Pixels& expected) {
        return panel.region(kPopUp) == expected;
    }
    hosttest::TempFolder folder;
    livetest::Xvfb xvfb;
    UiLibrary library;
    xcb_connection_t* x = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t parents[2] = {0, 0};
    Pixels popUpAt[2];  // transposition 3, -2
};

TEST_F(TwoPanels, EachShowsItsOwnParametersAndOneOutlivesTheOther) {
    auto first = std::make_unique<HostedPanel>(library, x, parents[0]);
    HostedPanel second(library, x, parents[1]);
    ASSERT_TRUE(first->open());
    ASSERT_TRUE(second.open());
    EXPECT_NE(first->widget(), second.widget());
    EXPECT_EQ(first->size(), std::make_pair(kPanelWidth, kPanelHeight));
    EXPECT_EQ(second.size(), std::make_pair(kPanelWidth, kPanelHeight));
    // The UI brought its own copy of the platform and the panel, nothing else of ours.
    EXPECT_EQ(othersOfOursMapped(), std::vector<std::string>{});

    first->portEvent(kPortTranspose, 3);
    second.portEvent(kPortTranspose, -2);
    EXPECT_TRUE(idleUntil({first.get(), &second},
                          [&] { return showsPopUp(*first, popUpAt[0]) && showsPopUp(second, popUpAt[1]); }))
        << "each panel shows the transposition its host sent it";
    // The host's own values do not come back as writes.
    EXPECT_TRUE(first->writes().empty());
    EXPECT_TRUE(second.writes().empty());

    // A reference typed into the first panel reaches the first host port only.
    livetest::FakeInput user(x);
    ASSERT_TRUE(user.click(first->widget(), kReferenceFieldX, kReferenceFieldY));
    idleUntil({first.get(), &second}, [] { return false; }, 30);  // the field takes focus
    ASSERT_TRUE(user.type({XK_4, XK_4, XK_5, XK_Return}));
    EXPECT_TRUE(idleUntil({first.get(), &second}, [&] {
        for (const Write& w : first->writes())
            if (w.port == kPortReference && w.value == 445.0f) return true;
        return false;
    }));
    EXPECT_TRUE(second.writes().empty());

    // The first instance goes, its windows with it; the second keeps drawing
    // what it is sent.
    first.reset();
    EXPECT_EQ(second.childrenOfParent(), 1);
    EXPECT_EQ(HostedPanel::childrenOf(x, parents[0]), 0);
    second.portEvent(kPortTranspose, 3);
    EXPECT_TRUE(idleUntil({&second}, [&] { return showsPopUp(second, popUpAt[0]); }));
    EXPECT_TRUE(second.writes().empty());
}

// Each instance driven by a host thread of its own, at the same time, from
// instantiation to cleanup (and, under ThreadSanitizer, without a race).
TEST_F(TwoPanels, OnTwoHostThreadsAtOnceEachShowsItsOwn) {
    std::atomic<int> ready{0};
    bool shown[2] = {false, false};
    auto host = [&](int i) {
        HostedPanel panel(library, x, parents[i]);
        ready.fetch_add(1);
        if (!panel.open()) return;
        while (ready.load() < 2) std::this_thread::yield();
        panel.portEvent(kPortTranspose, i == 0 ? 3 : -2);
        shown[i] = idleUntil({&panel}, [&] { return showsPopUp(panel, popUpAt[i]); });
        // More passes while the other thread runs its own.
        for (int pass = 0; pass < 50; ++pass) panel.idle();
        EXPECT_TRUE(panel.writes().empty());
    };
    std::thread a(host, 0), b(host, 1);
    a.join();
    b.join();
    EXPECT_TRUE(shown[0]);
    EXPECT_TRUE(shown[1]);
}

}  // namespace
