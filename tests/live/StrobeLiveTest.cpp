// The strobe at display rate in lumo-tuner live's window, on an X server and a
// JACK dummy server of the test's own: tones at deviations that stand a
// per-block strobe still or make it flicker (0.05 to 27.5 Hz) at A4, A6 and
// C8, each read back through --json from the strobe view's own state, line by
// line: the speed in periods per second against the tone's deviation from the
// note shown, and the frames the window drew.
#include "JackServer.h"
#include "LiveOutput.h"
#include "Xvfb.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace livetest;
using hosttest::JsonValue;

namespace {

// The note nearest to f in equal temperament at A4 = 440 Hz.
double idealOf(double hz) { return 440.0 * std::pow(2.0, std::round(12.0 * std::log2(hz / 440.0)) / 12.0); }

struct Motion {
    double speed = 0;          // periods per second over the span
    double framesPerSecond = 0;
    bool everyLineMoved = true;  // and the right way
    size_t lines = 0;
    bool xruns = false;  // the server lost periods meanwhile: the tone itself broke
};

// The strobe's motion over the block lines printed during the next `seconds`.
Motion watch(const Child& live, double seconds, double expected) {
    const size_t before = blocksSoFar(live).size();
    ::usleep(useconds_t(seconds * 1e6));
    const auto blocks = blocksSoFar(live);
    Motion m;
    const JsonValue* first = nullptr;
    const JsonValue* last = nullptr;
    for (size_t i = before; i < blocks.size(); ++i) {
        const JsonValue& s = blocks[i]["strobe"];
        if (last != nullptr && s["time"].number > (*last)["time"].number) {
            const double moved = s["cycles"].number - (*last)["cycles"].number;
            if (expected == 0 ? moved != 0 : !(moved * expected > 0)) m.everyLineMoved = false;
        }
        if (first == nullptr) first = &s;
        last = &s;
        ++m.lines;
    }
    if (first == nullptr || last == nullptr) return m;
    m.xruns = blocks[before]["xruns"].number != blocks.back()["xruns"].number;
    const double span = (*last)["time"].number - (*first)["time"].number;
    if (span <= 0) return m;
    m.speed = ((*last)["cycles"].number - (*first)["cycles"].number) / span;
    m.framesPerSecond = ((*last)["frames"].number - (*first)["frames"].number) / span;
    return m;
}

TEST(LiveStrobe, MovesAtTheDeviationsSpeedAt60FramesPerSecondInTheWindow) {
    Xvfb x;
    ASSERT_TRUE(x.started());
    JackServer server(48000, 1024);
    ASSERT_TRUE(server.started()) << server.process().err();
    Child live({LUMO_TUNER_PATH, "live", "--audio", "jack", "--json"}, {x.env(), server.env()});
    ASSERT_TRUE(live.waitForOutput("\"type\":\"block\"", 10)) << live.err();
    int n = 0;
    for (double note : {440.0, 1760.0, 4186.009}) {
        for (double deviation : {0.05, 1.0, 5.0, 13.75, 27.5, 0.0}) {
            const double hz = note + deviation;
            const std::string name = "t" + std::to_string(n++);
            Child tone({LUMO_TEST_TONE_PATH, name, std::to_string(hz)}, {server.env()});
            ASSERT_TRUE(tone.waitForOutput("ready", 10));
            ASSERT_EQ(server.tool({"jack_connect", name + ":out_1", "lumo-tuner:in_1"}), 0);
            // The previous tone leaves the detector's history; the speed glides.
            ::usleep(800000);
            // In tune is the note itself (C8's 4186.009 stands for 4186.00904).
            const double expected = deviation == 0 ? 0.0 : hz - idealOf(hz);
            Motion m = watch(live, 1.2, expected);
            for (int again = 0; again < 2 && m.xruns; ++again) m = watch(live, 1.2, expected);
            SCOPED_TRACE(std::to_string(hz) + " Hz, " + std::to_string(expected) + " Hz off");
            ASSERT_GE(m.lines, 10u) << live.err();
            EXPECT_TRUE(m.everyLineMoved);
            if (expected == 0) EXPECT_EQ(m.speed, 0.0);
            else EXPECT_NEAR(m.speed, expected, 0.05 * std::fabs(expected));
            // 60 frames a second from the window's timer, never more; a machine
            // loaded by the whole test suite may starve a few of them, but the
            // block rate (13.75) is far below.
            EXPECT_LE(m.framesPerSecond, 61.0);
            EXPECT_GE(m.framesPerSecond, 45.0);
        }
    }
    live.signal(SIGTERM);
    EXPECT_EQ(live.wait(10), 143) << live.err();  // a signal ends live as it ends analyze
}

}  // namespace
