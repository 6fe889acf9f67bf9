// The UI and the plug-in joined in one process of the test's own, as a host
// that runs the UI out of process joins them: the UI's writes on the control
// port go into the plug-in's input sequence, the plug-in's notify events into
// the UI's port_event. The host offers the UI a URID map but no sample rate
// (the UI assumes 48 kHz); the plug-in runs a 445 Hz tone at 44.1 kHz. The UI
// asks for the blocks when it opens, follows the plug-in's rate, and its panel
// shows the tone as the offscreen panel does at 44.1 kHz (A4, its cents);
// read at the assumed rate the tone would be a B. When the plug-in's outputs
// move but no chunk comes, it asks again; cleaning up, it lets go.
#include "CaptureChunks.h"
#include "LilvRunner.h"
#include "PanelPicture.h"
#include "Subprocess.h"
#include "TestFiles.h"
#include "TunerPorts.h"
#include "Xvfb.h"

#include <gtest/gtest.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <set>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

using namespace lumo::lv2;
using namespace lumo::lv2test;

constexpr Region kNoteArea{18, 120, 150, 110};
constexpr Region kCents{52, 282, 110, 34};
constexpr double kRate = 44100.0;

// Every picture the offscreen panel draws of the tone at about one per block.
std::vector<Pixels> offscreenPictures(const hosttest::TempFolder& folder, const std::string& name, double hz) {
    const std::string wav = folder.file(name + ".wav");
    hosttest::writeTone(wav, kRate, 1.5, [hz](double) { return hz; }, [hz](double) { return hz > 0 ? 0.5 : 0.0; });
    const std::string shots = folder.file(name);
    // The musician's display, which the plug-in's panel shows.
    const hosttest::RunResult run =
        hosttest::runTuner({"analyze", "--display", "musician", "--every", "0.08", "--png", shots, wav});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<Pixels> pictures;
    for (const std::string& file : hosttest::listFolder(shots)) pictures.push_back(readPanelPng(shots + "/" + file));
    return pictures;
}

struct UiWrite {
    uint32_t port;
    uint32_t protocol;
    std::vector<uint64_t> atom;  // aligned copy
};

class UiCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.started());
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        library = dlopen(LUMO_LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);
        x = xcb_connect(xvfb.display().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(x), 0);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        parent = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, parent, screen->root, 20, 20, 760, 460, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(x, parent);
        xcb_flush(x);
    }
    void TearDown() override {
        if (handle != nullptr) descriptor->cleanup(handle);
        if (x != nullptr) xcb_disconnect(x);
        if (library != nullptr) dlclose(library);
    }
    // The host's one URID map, the plug-in's and the UI's.
    void instantiate(const LV2_URID_Map& map) {
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(parent))};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        const LV2_Feature mapFeature{LV2_URID__map, const_cast<LV2_URID_Map*>(&map)};
        const LV2_Feature* features[] = {&parentFeature, &idleFeature, &mapFeature, nullptr};
        LV2UI_Widget widget = nullptr;
        handle = descriptor->instantiate(descriptor, kMonoUri, LUMO_LV2_UI_BUNDLE, &UiCapture::write, this, &widget,
                                         features);
        panel = xcb_window_t(reinterpret_cast<uintptr_t>(widget));
    }
    static void write(LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
        UiWrite w{port, protocol, std::vector<uint64_t>((size + 7) / 8)};
        std::memcpy(w.atom.data(), buffer, size);
        static_cast<UiCapture*>(self)->writes.push_back(std::move(w));
    }
    Pixels shown(Region r) const { return windowPixels(x, panel, r); }
    // The requests the UI wrote since `from`: +1 CaptureOn, -1 CaptureOff.
    std::vector<int> requests(const CaptureUrids& urids, size_t from = 0) const {
        std::vector<int> out;
        for (size_t i = from; i < writes.size(); ++i) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(writes[i].atom.data());
            if (writes[i].protocol != urids.eventTransfer || writes[i].port != kPortControl) continue;
            if (object->body.otype == urids.on) out.push_back(1);
            if (object->body.otype == urids.off) out.push_back(-1);
        }
        return out;
    }

    hosttest::TempFolder folder;
    livetest::Xvfb xvfb;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle handle = nullptr;
    xcb_connection_t* x = nullptr;
    xcb_window_t parent = 0, panel = 0;
    std::vector<UiWrite> writes;
};

TEST_F(UiCapture, PanelShowsThePluginsBlocksAtThePluginsRate) {
    const std::vector<Pixels> tone = offscreenPictures(folder, "tone", 445.0);
    const std::vector<Pixels> silence = offscreenPictures(folder, "silence", 0.0);
    ASSERT_FALSE(tone.empty());
    ASSERT_FALSE(silence.empty());
    const Pixels silentCents = crop(silence.back(), kCents);
    std::set<Pixels> toneReadings;  // note area and cents, side by side
    for (const Pixels& p : tone) {
        Pixels reading = crop(p, kNoteArea);
        const Pixels cents = crop(p, kCents);
        if (cents == silentCents) continue;  // before the first block
        reading.insert(reading.end(), cents.begin(), cents.end());
        toneReadings.insert(reading);
    }
    ASSERT_FALSE(toneReadings.empty());

    LilvRunner plugin(kMonoUri, kRate, 1024, LUMO_LV2_BUNDLE);
    const CaptureUrids urids(plugin.uridMap());
    instantiate(plugin.uridMap());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(requests(urids), std::vector<int>{1});
    plugin.activate();

    const uint32_t control = plugin.port("control"), notify = plugin.port("notify");
    const auto input = plugin.audioInputs().at(0);
    size_t forwarded = 0, chunks = 0;
    uint64_t frame = 0;
    bool showsTone = false;
    for (int pass = 0; pass < 400 && !showsTone; ++pass) {
        // The UI's writes to the plug-in's control port.
        for (; forwarded < writes.size(); ++forwarded)
            if (writes[forwarded].port == control && writes[forwarded].protocol == urids.eventTransfer)
                plugin.sendEvent(control, reinterpret_cast<const LV2_Atom*>(writes[forwarded].atom.data()));
        // Two periods of the tone per pass, a little faster than real time;
        // the notify events to the UI.
        for (int k = 0; k < 2; ++k) {
            float* in = plugin.audio(input);
            for (uint32_t i = 0; i < 1024; ++i, ++frame)
                in[i] = float(0.5 * std::sin(2 * M_PI * 445.0 * double(frame) / kRate));
            plugin.run(1024);
            chunks += plugin.forEachEvent(notify, [&](const LV2_Atom& atom) {
                descriptor->port_event(handle, notify, uint32_t(sizeof atom + atom.size), urids.eventTransfer, &atom);
            });
        }
        EXPECT_EQ(idle->idle(handle), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Pixels reading = shown(kNoteArea);
        const Pixels cents = shown(kCents);
        reading.insert(reading.end(), cents.begin(), cents.end());
        showsTone = toneReadings.count(reading) > 0;
    }
    EXPECT_GT(chunks, 0u);
    EXPECT_TRUE(showsTone) << "the panel never showed the tone as the offscreen panel does at 44.1 kHz";

    // The plug-in runs on (its level port moves) but no chunk reaches the UI,
    // as when it has forgotten the request: the UI asks again.
    const size_t beforeSilence = writes.size();
    const uint32_t level = plugin.port("level");
    for (int pass = 0; pass < 300 && requests(urids, beforeSilence).empty(); ++pass) {
        plugin.run(1024);
        const float value = plugin.control(level) + float(pass % 2);
        descriptor->port_event(handle, level, sizeof value, 0, &value);
        EXPECT_EQ(idle->idle(handle), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(requests(urids, beforeSilence), std::vector<int>{1});

    const size_t before = writes.size();
    descriptor->cleanup(handle);
    handle = nullptr;
    EXPECT_EQ(requests(urids, before), std::vector<int>{-1});
}

}  // namespace
