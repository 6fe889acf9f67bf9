// lumo-tuner live in its window on an X server of the test's own, worked by
// mouse and keys through XTEST (xdotool), read back through --json, the saved
// state and screenshots of the real window.
#include "JackServer.h"
#include "LiveOutput.h"
#include "TestFiles.h"
#include "Xvfb.h"
#include "appkit/ScreenWindow.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <xcb/xcb.h>

using namespace livetest;
using hosttest::JsonValue;

namespace {

struct Point {
    int x, y;
};

// Where the interface file puts a control: the centre of its frame, in window
// pixels (y down), and the panel's height.
Point centreOf(const std::string& id, int scale = 1) {
    std::ifstream in(LUMO_INTERFACE_FILE);
    std::stringstream text;
    text << in.rdbuf();
    const std::string ui = text.str();
    auto frame = [&](const std::string& name) {
        std::smatch m;
        const std::regex re("id = " + name + "; frame = \\(([0-9.]+), ([0-9.]+), ([0-9.]+), ([0-9.]+)\\)");
        if (!std::regex_search(ui, m, re)) throw std::runtime_error("no frame for " + name);
        return std::array<double, 4>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    };
    const double height = frame("uiFreshlyLoadedView")[3];
    const auto f = frame(id);
    return {int((f[0] + f[2] / 2) * scale), int((height - f[1] - f[3] / 2) * scale)};
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// What `analyze` shows for a steady 445 Hz tone under the given settings: the
// reading a live block must match once the same settings were made by hand.
JsonValue analyzedReading(const std::vector<std::string>& settings) {
    hosttest::TempFolder folder;
    const std::string wav = folder.file("tone.wav");
    hosttest::writeSine(wav, 445, 48000, 1, 1);
    std::vector<std::string> args{LUMO_TUNER_PATH, "analyze", "--json"};
    args.insert(args.end(), settings.begin(), settings.end());
    args.push_back(wav);
    Child analyze(args);
    if (analyze.wait(30) != 0) throw std::runtime_error("analyze failed: " + analyze.err());
    return linesOfType(hosttest::parseJsonLines(analyze.out()), "block").back();
}

// What the settings decide (the cents follow the measured frequency, which
// varies by a cent from block to block).
const char* const kSettled[] = {"note", "accidental", "octave", "ideal", "reference", "tonic_enabled"};

bool sameReading(const JsonValue& a, const JsonValue& b) {
    for (const char* key : kSettled)
        if (a[key].text != b[key].text || a[key].boolean != b[key].boolean) return false;
    const auto& ta = a["tonic_menu"].items;
    const auto& tb = b["tonic_menu"].items;
    if (ta.size() != tb.size()) return false;
    for (size_t i = 0; i < ta.size(); ++i)
        if (ta[i].text != tb[i].text) return false;
    return true;
}

// lumo-tuner live with its window, a tone playing into it.
class LiveWindow : public ::testing::Test {
protected:
    void open(std::vector<std::string> extra = {}) {
        ASSERT_TRUE(x.started());
        ASSERT_TRUE(jack.ready);
        std::vector<std::string> args{LUMO_TUNER_PATH, "live", "--audio", "jack", "--json", "--connect", "tone:out_1",
                                      "--save-state", folder.file("state.plist")};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::string> env{x.env(), jack.server.env()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        live = std::make_unique<Child>(args, env);
        for (int i = 0; i < 500 && window.empty() && live->running(); ++i) {
            std::string out;
            if (x.tool({"xdotool", "search", "--name", "Lumo Strobe Tuner"}, &out) == 0) window = trimmed(out);
            if (window.empty()) ::usleep(20000);
        }
        ASSERT_FALSE(window.empty()) << live->err();
        ASSERT_TRUE(live->waitForOutput("\"type\":\"block\"", 10)) << live->err();
    }
    void xdo(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ASSERT_EQ(x.tool(args), 0);
    }
    void clickAt(Point p) { xdo({"mousemove", "--window", window, std::to_string(p.x), std::to_string(p.y), "click", "1"}); }
    // The menu window while one is open ("" when none), and its position.
    std::string menuWindow(Point* at = nullptr) {
        std::string id, geometry;
        for (int i = 0; i < 200 && id.empty(); ++i) {
            x.tool({"xdotool", "search", "--classname", "lumo-tuner-menu"}, &id);
            id = trimmed(id);
            if (id.empty()) ::usleep(10000);
        }
        if (!id.empty() && at) {
            x.tool({"xdotool", "getwindowgeometry", id}, &geometry);
            std::smatch m;
            if (std::regex_search(geometry, m, std::regex("Position: ([0-9]+),([0-9]+)")))
                *at = {std::stoi(m[1]), std::stoi(m[2])};
        }
        return id;
    }
    bool menuClosed() {
        for (int i = 0; i < 200; ++i) {
            std::string id;
            x.tool({"xdotool", "search", "--classname", "lumo-tuner-menu"}, &id);
            if (trimmed(id).empty()) return true;
            ::usleep(10000);
        }
        return false;
    }
    // The pointer over item `index` of the open menu.
    void pointAtItem(int index, int scale = 1) {
        Point at{};
        ASSERT_FALSE(menuWindow(&at).empty());
        const int y = at.y + int((kMenuPadding + kMenuItemHeight * index + kMenuItemHeight / 2) * scale);
        xdo({"mousemove", "--sync", std::to_string(at.x + 40 * scale), std::to_string(y)});
    }
    JsonValue panelLine() { return hosttest::parseJsonLines(live->out()).front(); }
    // Names the two readings when they differ.
    ::testing::AssertionResult showsAsAnalyzed(const JsonValue& expected) {
        if (laterBlockShows(*live, [&](const JsonValue& b) { return sameReading(b, expected); }))
            return ::testing::AssertionSuccess();
        const auto blocks = blocksSoFar(*live);
        auto shown = [](const JsonValue& b) {
            std::string t;
            for (const char* key : kSettled) t += std::string(key) + "=" + b[key].text + " ";
            return t + (b["tonic_enabled"].boolean ? "tonic " : "no-tonic ") + b["tonic_menu"].items[0].text;
        };
        return ::testing::AssertionFailure() << "live shows " << (blocks.empty() ? "nothing" : shown(blocks.back()))
                                             << ", analyze showed " << shown(expected);
    }
    void quit() {
        // Sent to the window, which is gone before the last key event: no
        // look at xdotool's exit code.
        x.tool({"xdotool", "key", "--window", window, "ctrl+q"});
        ASSERT_EQ(live->wait(10), 0) << live->err();
    }

    void TearDown() override {
        if (HasFailure() && live) std::fprintf(stderr, "live said:\n%s\n", live->err().c_str());
    }

    Xvfb x;
    ToneOnJack jack{48000};
    hosttest::TempFolder folder;
    std::unique_ptr<Child> live;
    std::string window;
    std::vector<std::string> extraEnv;  // for the live program
};

TEST_F(LiveWindow, TheTemperamentChangesThroughItsMenuByMouseAndTheTonicByKeys) {
    open();
    const auto titles = panelLine()["tuning_menu"].items;
    size_t pythagorean = 0;
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i].text == "Pythagorean") pythagorean = i;
    ASSERT_GT(pythagorean, 1u);

    clickAt(centreOf("uiTuningPopUpButton"));
    pointAtItem(int(pythagorean));
    // The highlighted temperament's tool tip stands beside the menu.
    std::string tip, name;
    for (int i = 0; i < 100 && tip.empty(); ++i) {
        x.tool({"xdotool", "search", "--classname", "lumo-tuner-tooltip"}, &tip);
        tip = trimmed(tip);
    }
    ASSERT_FALSE(tip.empty());
    x.tool({"xdotool", "getwindowname", tip}, &name);
    EXPECT_EQ(name.rfind("cents = (", 0), 0u) << name;
    xdo({"click", "1"});
    ASSERT_TRUE(menuClosed());
    EXPECT_TRUE(showsAsAnalyzed(analyzedReading({"--tuning", "Pythagorean"})));

    // The tonic menu, now enabled, by keys: C# is one item below C.
    clickAt(centreOf("mTonicPopUpButton"));
    ASSERT_FALSE(menuWindow().empty());
    xdo({"key", "Down", "Return"});
    ASSERT_TRUE(menuClosed());
    EXPECT_TRUE(showsAsAnalyzed(analyzedReading({"--tuning", "Pythagorean", "--tonic", "C#"})));

    // Escape leaves the transposition as it was.
    clickAt(centreOf("mTransposePopUpButton"));
    ASSERT_FALSE(menuWindow().empty());
    xdo({"key", "Down", "Down", "Escape"});
    ASSERT_TRUE(menuClosed());
    EXPECT_TRUE(showsAsAnalyzed(analyzedReading({"--tuning", "Pythagorean", "--tonic", "C#"})));
    quit();
}

// The window's own menu (third button): the instruments and the user's preset
// files, applied as the options would be; "No preset" takes them away.
TEST_F(LiveWindow, ThePresetMenuPutsAnInstrumentOrAFileOnTheTuner) {
    const std::string presets = folder.path() + "/data/lumo-tuner/presets";
    std::filesystem::create_directories(presets);
    hosttest::writeText(presets + "/baroque violin.preset", "reference = 415\ninstrument = violin\n");
    extraEnv = {"XDG_DATA_HOME=" + folder.path() + "/data"};
    open();
    EXPECT_EQ(panelLine().find("string"), nullptr);
    auto choose = [&](int downs) {
        const Point centre = centreOf("mTuningMeterView");
        xdo({"mousemove", "--window", window, std::to_string(centre.x), std::to_string(centre.y), "click", "3"});
        ASSERT_FALSE(menuWindow().empty());
        std::vector<std::string> keys{"key", "Home"};
        for (int i = 0; i < downs; ++i) keys.push_back("Down");
        keys.push_back("Return");
        xdo(keys);
        ASSERT_TRUE(menuClosed());
    };
    // Item 1: the guitar; 445 Hz lies nearest its E4 string.
    choose(1);
    EXPECT_TRUE(laterBlockShows(*live, [](const JsonValue& b) {
        return b.find("string") && b["string"].text == "E4" && b["string_number"].number == 1;
    }));
    // The file after the fourteen instruments: a violin at A = 415, its A4 string.
    choose(15);
    EXPECT_TRUE(laterBlockShows(*live, [](const JsonValue& b) {
        return b.find("string") && b["string"].text == "A4" && b["reference"].text == "415.0";
    })) << [&] {
        const auto blocks = blocksSoFar(*live);
        if (blocks.empty()) return std::string("no blocks");
        const JsonValue& b = blocks.back();
        return (b.find("string") ? b["string"].text : std::string("no string")) + " " + b["reference"].text;
    }();
    choose(0);
    EXPECT_TRUE(laterBlockShows(*live, [](const JsonValue& b) { return b.find("string") == nullptr; }));
    quit();
}

TEST_F(LiveWindow, LKeyLocksTheNoteShownAndBracketsMoveTheLock) {
    open();
    auto locked = [](const char* lock) {
        return [lock](const JsonValue& b) {
            const JsonValue* l = b.find("lock");
            return *lock ? l != nullptr && l->text == lock : l == nullptr;
        };
    };
    // L locks what is shown: once the tone is.
    ASSERT_TRUE(laterBlockShows(*live, [](const JsonValue& b) { return b["note"].text + b["octave"].text == "A4"; }));
    xdo({"windowfocus", "--sync", window});
    xdo({"key", "l"});
    ASSERT_TRUE(laterBlockShows(*live, locked("A4"))) << live->err();
    // A semitone up: the 445 Hz tone reads as B-flat 4, 80 cents flat.
    xdo({"key", "bracketright"});
    ASSERT_TRUE(laterBlockShows(*live, [&](const JsonValue& b) {
        return locked("Bb4")(b) && b["note"].text + b["accidental"].text == "B\u266d" &&
               b["cents"].text.find("-8") == 0;
    })) << live->err();
    xdo({"key", "l"});
    ASSERT_TRUE(laterBlockShows(*live, locked(""))) << live->err();
    quit();
}

TEST_F(LiveWindow, TheReferenceTakesTypingEnterCommitsEscapeRevertsAndTheStepperSteps) {
    open();
    const Point field = centreOf("uiReferencePitchText");
    auto reference = [&](const std::string& text) {
        return laterBlockShows(*live, [&](const JsonValue& b) { return b["reference"].text == text; });
    };
    clickAt(field);
    xdo({"type", "415"});
    xdo({"key", "Return"});
    EXPECT_TRUE(reference("415.0"));
    EXPECT_TRUE(showsAsAnalyzed(analyzedReading({"--reference", "415"})));

    clickAt(field);
    xdo({"type", "432"});
    xdo({"key", "Escape"});
    EXPECT_TRUE(reference("415.0"));

    // Out of range: the panel clamps (and beeps).
    clickAt(field);
    xdo({"type", "300"});
    xdo({"key", "Return"});
    EXPECT_TRUE(reference("349.0"));

    // Three clicks on the upper arrow, then the lower one held.
    const Point stepper = centreOf("uiReferencePitchStepper");
    const Point up{stepper.x, stepper.y - 6}, down{stepper.x, stepper.y + 6};
    for (int i = 0; i < 3; ++i) clickAt(up);
    EXPECT_TRUE(reference("349.3"));
    xdo({"mousemove", "--window", window, std::to_string(down.x), std::to_string(down.y), "mousedown", "1", "sleep",
         "1", "mouseup", "1"});
    // Held for a second: the first step, then repeats after the delay; the
    // range's end stops it.
    EXPECT_TRUE(reference("349.0"));
    quit();
}

// PNG of the real window as the X server shows it.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    uint32_t at(int px, int py) const { return pixels[size_t(py) * size_t(width) + size_t(px)] & 0xffffff; }
};

Shot takeShot(const Xvfb& x, const std::string& window, const std::string& path) {
    Shot shot;
    if (x.tool({"import", "-window", window, path}) != 0) return shot;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        shot.width = cairo_image_surface_get_width(s);
        shot.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int py = 0; py < shot.height; ++py)
            for (int px = 0; px < shot.width; ++px)
                shot.pixels.push_back(reinterpret_cast<const uint32_t*>(data + py * stride)[px]);
    }
    cairo_surface_destroy(s);
    return shot;
}

class LiveWindowScales : public LiveWindow, public ::testing::WithParamInterface<int> {};

TEST_P(LiveWindowScales, TheRealWindowShowsThePanelAndRedrawsWhatChanged) {
    const int scale = GetParam();
    open({"--scale", std::to_string(scale)});
    const Point field = centreOf("uiReferencePitchText", scale);
    const Shot before = takeShot(x, window, folder.file("before.png"));
    ASSERT_EQ(before.width, 720 * scale);
    ASSERT_EQ(before.height, 420 * scale);
    // The panel's background (#16181c) in a corner, the same in both shots.
    EXPECT_EQ(before.at(2 * scale, 2 * scale), 0x16181cu);
    xdo({"mousemove", "--window", window, std::to_string(field.x), std::to_string(field.y), "click", "1"});
    xdo({"type", "415"});
    xdo({"key", "Return"});
    ASSERT_TRUE(laterBlockShows(*live, [](const JsonValue& b) { return b["reference"].text == "415.0"; }));
    const Shot after = takeShot(x, window, folder.file("after.png"));
    ASSERT_EQ(after.width, before.width);
    int changed = 0;
    for (int dy = -8 * scale; dy <= 8 * scale; ++dy)
        for (int dx = -30 * scale; dx <= 30 * scale; ++dx)
            changed += before.at(field.x + dx, field.y + dy) != after.at(field.x + dx, field.y + dy);
    EXPECT_GT(changed, 20 * scale * scale);  // the field's digits were drawn anew
    EXPECT_EQ(after.at(2 * scale, 2 * scale), 0x16181cu);
    quit();
}

INSTANTIATE_TEST_SUITE_P(Scale, LiveWindowScales, ::testing::Values(1, 2));

// The close button: what a window manager sends, WM_DELETE_WINDOW.
void sendDeleteWindow(const std::string& display, uint32_t window) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    };
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = atom("WM_PROTOCOLS");
    e.data.data32[0] = atom("WM_DELETE_WINDOW");
    // Checked: the round trip makes sure the server has taken the request
    // before the connection closes.
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    free(xcb_request_check(c, sent));
    xcb_disconnect(c);
}

TEST_F(LiveWindow, TheCloseButtonQuitsAndSavesTheState) {
    open({"--reference", "442"});
    sendDeleteWindow(x.display(), uint32_t(std::stoul(window)));
    ASSERT_EQ(live->wait(10), 0) << live->err();
    EXPECT_TRUE(hosttest::exists(folder.file("state.plist")));
    EXPECT_EQ(linesOfType(hosttest::parseJsonLines(live->out()), "summary").size(), 1u);
}

TEST(LiveWindowErrors, NoDisplayIsOneLineAndExitCode1) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    Child live({LUMO_TUNER_PATH, "live", "--audio", "jack", "--seconds", "1"},
               {"DISPLAY=:" + std::to_string(9000 + ::getpid() % 1000), jack.server.env()});
    ASSERT_EQ(live.wait(20), 1);
    EXPECT_EQ(lineCount(live.err()), 1u) << live.err();
    EXPECT_NE(live.err().find("--no-window"), std::string::npos) << live.err();
}

}  // namespace
