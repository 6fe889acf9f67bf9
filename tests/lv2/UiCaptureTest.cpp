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
#include "ForgedChunk.h"
#include "LilvRunner.h"
#include "PatchMessages.h"
#include "ScaleParameters.h"
#include "PanelPicture.h"
#include "HeapInUse.h"
#include "Subprocess.h"
#include "TestFiles.h"
#include "TunerPorts.h"
#include "Xvfb.h"

#include <gtest/gtest.h>
#include <lv2/log/log.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

using namespace lumo::lv2;
using namespace lumo::lv2test;

constexpr Region kNoteArea{18, 120, 150, 110};
constexpr Region kCents{52, 282, 110, 34};
constexpr Region kTuningMenu{160, 366, 186, 30};
constexpr double kRate = 44100.0;

// Every picture the offscreen panel draws of the tone at about one per block.
std::vector<Pixels> offscreenPictures(const hosttest::TempFolder& folder, const std::string& name, double hz,
                                      const std::vector<std::string>& options = {}) {
    const std::string wav = folder.file(name + ".wav");
    hosttest::writeTone(wav, kRate, 1.5, [hz](double) { return hz; }, [hz](double) { return hz > 0 ? 0.5 : 0.0; });
    const std::string shots = folder.file(name);
    // The musician's display, which the plug-in's panel shows.
    std::vector<std::string> args = {"analyze", "--display", "musician", "--every", "0.08", "--png", shots};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(wav);
    const hosttest::RunResult run = hosttest::runTuner(args);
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
        for (LV2UI_Handle other : others) descriptor->cleanup(other);
        if (x != nullptr) xcb_disconnect(x);
        if (library != nullptr) dlclose(library);
    }
    // The host's one URID map, the plug-in's and the UI's.
    void instantiate(const LV2_URID_Map& map) { instantiate(map, parent); }
    void instantiate(const LV2_URID_Map& map, xcb_window_t into) {
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(into))};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        const LV2_Feature mapFeature{LV2_URID__map, const_cast<LV2_URID_Map*>(&map)};
        const LV2_Feature logFeature{LV2_LOG__log, &log};
        const LV2_Feature* features[] = {&parentFeature, &idleFeature, &mapFeature, &logFeature, nullptr};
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
    xcb_window_t parentOf(xcb_window_t window) const {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr);
        const xcb_window_t p = tree != nullptr ? tree->parent : 0;
        free(tree);
        return p;
    }
    // One pass of a host: the UI's writes since the last pass into the
    // plug-in's control port, two periods of a tone at `hz` through the
    // plug-in, its notify events to the UI, one idle call. Answers the chunks.
    size_t pass(LilvRunner& plugin, const CaptureUrids& urids, double hz) {
        const uint32_t control = plugin.port("control"), notify = plugin.port("notify");
        const uint32_t input = plugin.audioInputs().at(0);
        for (; forwarded < writes.size(); ++forwarded)
            if (writes[forwarded].port == control && writes[forwarded].protocol == urids.eventTransfer)
                plugin.sendEvent(control, reinterpret_cast<const LV2_Atom*>(writes[forwarded].atom.data()));
        size_t chunks = 0;
        for (int k = 0; k < 2; ++k) {
            float* in = plugin.audio(input);
            for (uint32_t i = 0; i < 1024; ++i, ++frame)
                in[i] = float(0.5 * std::sin(2 * M_PI * hz * double(frame) / kRate));
            plugin.run(1024);
            chunks += plugin.forEachEvent(notify, [&](const LV2_Atom& atom) {
                descriptor->port_event(handle, notify, uint32_t(sizeof atom + atom.size), urids.eventTransfer, &atom);
                for (LV2UI_Handle other : others)
                    descriptor->port_event(other, notify, uint32_t(sizeof atom + atom.size), urids.eventTransfer, &atom);
            });
        }
        EXPECT_EQ(idle->idle(handle), 0);
        for (LV2UI_Handle other : others) EXPECT_EQ(idle->idle(other), 0);
        return chunks;
    }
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
    std::vector<LV2UI_Handle> others;  // more UIs of the same plug-in instance
    xcb_connection_t* x = nullptr;
    xcb_window_t parent = 0, panel = 0;
    std::vector<UiWrite> writes;
    // What the UI told the host's log, a line each.
    std::vector<std::string> logged;
    static int logPrintf(LV2_Log_Handle self, LV2_URID, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const int n = static_cast<UiCapture*>(self)->record(format, args);
        va_end(args);
        return n;
    }
    static int logVprintf(LV2_Log_Handle self, LV2_URID, const char* format, va_list args) {
        return static_cast<UiCapture*>(self)->record(format, args);
    }
    int record(const char* format, va_list args) {
        char line[512];
        const int n = std::vsnprintf(line, sizeof line, format, args);
        logged.emplace_back(line);
        return n;
    }
    LV2_Log_Log log{this, &UiCapture::logPrintf, &UiCapture::logVprintf};
    size_t forwarded = 0;
    uint64_t frame = 0;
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

    size_t chunks = 0;
    bool showsTone = false;
    for (int n = 0; n < 400 && !showsTone; ++n) {
        // A little faster than real time.
        chunks += pass(plugin, urids, 445.0);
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
    for (int n = 0; n < 300 && requests(urids, beforeSilence).empty(); ++n) {
        plugin.run(1024);
        const float value = plugin.control(level) + float(n % 2);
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

// A host that closes and reopens the panel, as hosts do with plug-in windows,
// a hundred times in one process while the tone plays: every opening shows a
// window the server draws and takes blocks, every closing lets go, and the
// heap comes back flat once the first openings have filled the caches.
TEST_F(UiCapture, ReopensAHundredTimesWhileTheTonePlays) {
    LilvRunner plugin(kMonoUri, kRate, 1024, LUMO_LV2_BUNDLE);
    const CaptureUrids urids(plugin.uridMap());
    plugin.activate();
    constexpr int kCycles = 100, kSettled = 50;
    // Well under what a panel, its window or a connection takes.
    constexpr size_t kLeftPerCycle = 1024;
    size_t settled = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("opening " + std::to_string(cycle + 1));
        const size_t before = writes.size();
        instantiate(plugin.uridMap());
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(panel, 0u);
        size_t chunks = 0;
        for (int n = 0; n < 3; ++n) chunks += pass(plugin, urids, 445.0);
        EXPECT_GT(chunks, 0u);
        EXPECT_FALSE(shown(kCents).empty());
        descriptor->cleanup(handle);
        handle = nullptr;
        EXPECT_EQ(requests(urids, before), (std::vector<int>{1, -1}));
        if (cycle == kSettled - 1) settled = heapInUse();
    }
    EXPECT_LT(heapInUse(), settled + (kCycles - kSettled) * kLeftPerCycle);
}

// Chunks that do not hold together reach the UI through its port_event: it
// returns from each, allocates nothing for them, tells the host's log of the
// first, counts them all, and goes on taking the plug-in's blocks.
TEST_F(UiCapture, DropsAndCountsChunksThatDoNotHoldTogether) {
    LilvRunner plugin(kMonoUri, kRate, 1024, LUMO_LV2_BUNDLE);
    LV2_URID_Map& map = const_cast<LV2_URID_Map&>(plugin.uridMap());
    const CaptureUrids urids(map);
    instantiate(map);
    ASSERT_NE(handle, nullptr);
    plugin.activate();
    ForgedChunk huge(map, 1, 1 << 24, 0, kRate, std::vector<float>(16, 0.5f));
    ForgedChunk wraps(map, 2, int32_t(TunerCaptureBlockLength(kRate)), 0, kRate, std::vector<float>(16, 0.5f));
    wraps.property(0)->value.size = 0xFFFFFFF0;
    ForgedChunk fastRate(map, 3, 1 << 24, 0, 1.0e9, std::vector<float>(16, 0.5f));
    const size_t heapBefore = heapInUse();
    for (ForgedChunk* chunk : {&huge, &wraps, &fastRate})
        descriptor->port_event(handle, plugin.port("notify"), chunk->bytes(), urids.eventTransfer, chunk->atom());
    EXPECT_LT(heapInUse(), heapBefore + (1u << 20));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("dropped a capture chunk"), std::string::npos) << logged[0];
    size_t chunks = 0;
    for (int n = 0; n < 20; ++n) chunks += pass(plugin, urids, 445.0);
    EXPECT_GT(chunks, 0u);
    descriptor->cleanup(handle);
    handle = nullptr;
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[1].find("dropped 3 capture chunks"), std::string::npos) << logged[1];
}

// The sockets this process holds open: its connections to the display.
int openSockets() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        const std::string target = std::filesystem::read_symlink(entry.path(), failed).string();
        n += target.rfind("socket:", 0) == 0 ? 1 : 0;
    }
    return n;
}

// A host may hand over a parent its toolkit has not yet sent to the display:
// the UI opens on one connection of its own, without waiting for the parent,
// and its window moves into the parent on an idle call after the host makes
// it, where it shows the tone.
TEST_F(UiCapture, OpensOnOneConnectionAndMovesIntoAParentMadeLater) {
    LilvRunner plugin(kMonoUri, kRate, 1024, LUMO_LV2_BUNDLE);
    const CaptureUrids urids(plugin.uridMap());
    const int socketsBefore = openSockets();
    const xcb_window_t later = xcb_generate_id(x);
    instantiate(plugin.uridMap(), later);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(openSockets(), socketsBefore + 1);
    EXPECT_NE(parentOf(panel), later);
    EXPECT_EQ(idle->idle(handle), 0);

    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, later, screen->root, 40, 40, 760, 460, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(x, later);
    xcb_flush(x);
    plugin.activate();
    size_t chunks = 0;
    for (int n = 0; n < 300 && (parentOf(panel) != later || chunks == 0); ++n) {
        chunks += pass(plugin, urids, 445.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(parentOf(panel), later);
    EXPECT_GT(chunks, 0u);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, panel), nullptr);
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);
    free(attributes);
}

// Two UIs on one plug-in instance, as a host that shows its panel twice:
// closing one leaves the other its blocks, with no pause until it asks again.
TEST_F(UiCapture, ClosingOneOfTwoLeavesTheOtherItsBlocks) {
    LilvRunner plugin(kMonoUri, kRate, 1024, LUMO_LV2_BUNDLE);
    const CaptureUrids urids(plugin.uridMap());
    instantiate(plugin.uridMap());
    ASSERT_NE(handle, nullptr);
    others.push_back(handle);
    instantiate(plugin.uridMap());
    ASSERT_NE(handle, nullptr);
    plugin.activate();
    size_t chunks = 0;
    for (int n = 0; n < 4; ++n) chunks += pass(plugin, urids, 445.0);
    EXPECT_GT(chunks, 0u);
    descriptor->cleanup(others.front());
    others.clear();
    // The first one's CaptureOff reaches the plug-in in the next pass; then
    // three blocks' worth of audio.
    size_t after = 0;
    for (int n = 0; n < 5; ++n) after += pass(plugin, urids, 445.0);
    EXPECT_GT(after, 0u);
}

// The host sets a 19-EDO scale and its map on the plug-in (as after its file
// chooser): the plug-in tells the UI, whose panel reads the tone as
// "3 of 19" as the offscreen panel does with --scl and --kbm, and names the
// scale in its tuning menu; an empty path takes both back.
TEST_F(UiCapture, PanelShowsTheScaleTheHostChose) {
    std::string scl = "19 equal divisions\n19\n";
    for (int k = 1; k < 19; ++k) scl += std::to_string(1200.0 * k / 19) + "\n";
    hosttest::writeText(folder.file("nineteen.scl"), scl + "2/1\n");
    hosttest::writeText(folder.file("a440.kbm"), "0\n0\n127\n69\n69\n440.0\n0\n");
    const double hz = 440.0 * std::pow(2.0, 3.0 / 19.0);
    std::set<Pixels> degreeReadings;
    for (const Pixels& p : offscreenPictures(folder, "degree", hz,
                                             {"--scl", folder.file("nineteen.scl"), "--kbm", folder.file("a440.kbm")}))
        degreeReadings.insert(crop(p, kNoteArea));
    ASSERT_FALSE(degreeReadings.empty());

    LilvRunner plugin(kMonoUri, kRate, 1024, LUMO_LV2_BUNDLE);
    const CaptureUrids urids(plugin.uridMap());
    instantiate(plugin.uridMap());
    ASSERT_NE(handle, nullptr);
    plugin.activate();
    for (int n = 0; n < 5; ++n) pass(plugin, urids, hz);
    const Pixels menuBefore = shown(kTuningMenu);

    const uint32_t control = plugin.port("control");
    plugin.sendEvent(control, reinterpret_cast<const LV2_Atom*>(patchSet(plugin, kScaleFileUri, folder.file("nineteen.scl")).data()));
    pass(plugin, urids, hz);
    plugin.sendEvent(control, reinterpret_cast<const LV2_Atom*>(patchSet(plugin, kScaleMapFileUri, folder.file("a440.kbm")).data()));
    bool showsDegree = false;
    for (int n = 0; n < 400 && !showsDegree; ++n) {
        pass(plugin, urids, hz);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        showsDegree = degreeReadings.count(shown(kNoteArea)) > 0;
    }
    EXPECT_TRUE(showsDegree) << "the panel never read the tone as degree 3 of 19";
    EXPECT_NE(shown(kTuningMenu), menuBefore) << "the tuning menu does not name the scale";

    plugin.sendEvent(control, reinterpret_cast<const LV2_Atom*>(patchSet(plugin, kScaleFileUri, "").data()));
    bool menuBack = false;
    for (int n = 0; n < 100 && !menuBack; ++n) {
        pass(plugin, urids, hz);
        menuBack = shown(kTuningMenu) == menuBefore;
    }
    EXPECT_TRUE(menuBack) << "the tuning menu still names the scale";
    EXPECT_TRUE(logged.empty()) << logged.front();
}

}  // namespace
