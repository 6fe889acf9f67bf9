// lumo-tuner live on a JACK server of the test's own, a tone client playing
// into its input port.
#include "AlsaDevice.h"
#include "JackServer.h"
#include "LiveOutput.h"
#include "MiniJson.h"
#include "NamedCase.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>

using namespace livetest;
using hosttest::JsonValue;

namespace {

// Arguments shared by the live runs here: JACK input, no window, and JSON lines on standard output
// for the tests to parse. A test's own options come last.
std::vector<std::string> liveArgs(std::vector<std::string> extra) {
    std::vector<std::string> args{LUMO_TUNER_PATH, "live", "--audio", "jack", "--no-window", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The parameter is the server's sample rate in Hz.
class JackLiveRates : public ::testing::TestWithParam<int> {};

// Runs for a fixed two seconds against a 445 Hz tone, then judges the collected lines: the first
// line describes the session, the blocks carry the readings, and a summary closes the run.
TEST_P(JackLiveRates, A445ToneReadsA4Plus19WithinThreeBlocks) {
    const int rate = GetParam();
    // Periods of about 20 ms: with shorter ones a non-realtime server on a
    // loaded machine misses so many cycles that few blocks are whole.
    ToneOnJack jack(rate, rate > 48000 ? 2048 : 1024);
    ASSERT_TRUE(jack.ready) << jack.server.process().err();
    Child live(liveArgs({"--seconds", "2", "--connect", "tone:out_1"}), {jack.server.env()});
    ASSERT_EQ(live.wait(30), 0) << live.err();
    const auto lines = hosttest::parseJsonLines(live.out());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["type"].text, "panel");
    EXPECT_EQ(lines.front()["audio"].text, "jack");
    EXPECT_EQ(lines.front()["sample_rate"].number, rate);
    const auto blocks = linesOfType(lines, "block");
    ASSERT_GE(blocks.size(), 8u);
    // blocks.size() stands for "not found"; it also ends the search once a block matches, and
    // fails the check below if none does.
    size_t first = blocks.size();
    for (size_t i = 0; i < blocks.size() && first == blocks.size(); ++i)
        if (showsA4Plus19(blocks[i])) first = i;
    EXPECT_LT(first, 3u) << "first reading of A4 +19 at block " << first;
    // A block that an xrun cut into (on a loaded machine the non-realtime
    // server misses cycles) holds a glitched tone; it and the next one are
    // left out of the agreement count. Of the others, as in file analysis,
    // the detector may misread a block whose first peak falls near a period
    // from the block's start; most read true.
    size_t agreeing = 0, clean = 0;
    for (size_t i = first; i < blocks.size(); ++i) {
        // With xrun counts 0, 0, 1, 1, 1, block 2 is cut, block 3 comes after it, and blocks 0, 1
        // and 4 stay in. Block 0 has nothing before it to compare with.
        const bool cut = i > 0 && blocks[i]["xruns"].number != blocks[i - 1]["xruns"].number;
        const bool after = i > 1 && blocks[i - 1]["xruns"].number != blocks[i - 2]["xruns"].number;
        if (cut || after) continue;
        ++clean;
        agreeing += showsA4Plus19(blocks[i]);
    }
    // Checked before the ratio, which would hold trivially with no blocks left: 0 >= 0.
    ASSERT_GE(clean, 4u) << "too many xruns to judge the readings";
    // At least three quarters, in whole numbers: of 5 blocks 4 must agree (16 >= 15), as 3 would
    // give 12.
    EXPECT_GE(agreeing * 4, clean * 3);
    for (size_t i = 1; i < blocks.size(); ++i) EXPECT_GT(blocks[i]["t"].number, blocks[i - 1]["t"].number);
    // find() makes a missing key a test failure, where operator[] would throw.
    EXPECT_NE(blocks.back().find("xruns"), nullptr);
    // Leaves 0.1 s beyond the two seconds asked for.
    EXPECT_LT(blocks.back()["t"].number, 2.1);
    EXPECT_EQ(linesOfType(lines, "summary").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rates, JackLiveRates, ::testing::Values(44100, 48000, 96000));

// live --scl --kbm: the scale's degree on every block line.
class JackLiveScale : public ::testing::TestWithParam<int> {};

TEST_P(JackLiveScale, NineteenEdoDegreeThreeReadsInTune) {
    const int rate = GetParam();
    hosttest::TempFolder folder;
    std::string scl = "19-EDO\n19\n";
    for (int k = 1; k <= 19; ++k) scl += std::to_string(1200.0 * k / 19) + "\n";
    hosttest::writeText(folder.file("e19.scl"), scl);
    hosttest::writeText(folder.file("a.kbm"), "0\n0\n127\n69\n69\n440.0\n0\n");
    ToneOnJack jack(rate, rate > 48000 ? 2048 : 1024, 440.0 * std::pow(2.0, 3.0 / 19.0));
    ASSERT_TRUE(jack.ready) << jack.server.process().err();
    Child live(liveArgs({"--seconds", "2", "--connect", "tone:out_1", "--scl", folder.file("e19.scl"), "--kbm",
                         folder.file("a.kbm")}),
               {jack.server.env()});
    ASSERT_EQ(live.wait(30), 0) << live.err();
    size_t blocks = 0, inTune = 0;
    for (const JsonValue& l : hosttest::parseJsonLines(live.out())) {
        if (l["type"].text != "block" || l["precise_hz"].number == 0) continue;
        ++blocks;
        EXPECT_EQ(l["degrees"].number, 19);
        EXPECT_EQ(l["scale"].text, "19-EDO");
        inTune += l["precise_note"].text == "3 of 19, octave 4" && l["precise_cents"].text == "0.0";
    }
    EXPECT_GE(blocks, 8u);
    // Blocks cut by an xrun on a loaded machine may read otherwise.
    EXPECT_GE(inTune * 4, blocks * 3);
}

INSTANTIATE_TEST_SUITE_P(Rates, JackLiveScale, ::testing::Values(44100, 96000));

// A signal, to the server or to live itself.
struct NamedSignal : lumo::test::NamedCase {
    int signal;
};

class JackLiveLoss : public ::testing::TestWithParam<NamedSignal> {};

// No --seconds is given, so the run has no time limit of its own to end it. Waiting for a block
// first makes sure the server is lost in the middle of a working session, not during the start.
TEST_P(JackLiveLoss, StoppingTheServerEndsLiveWithOneLineAndExitCode1) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready) << jack.server.process().err();
    Child live(liveArgs({"--connect", "tone:out_1"}), {jack.server.env()});
    ASSERT_TRUE(live.waitForOutput("\"type\":\"block\"", 10)) << live.err();
    jack.server.process().signal(GetParam().signal);
    ASSERT_EQ(live.wait(10), 1) << live.err();
    const std::string err = live.err();
    // Counting lines as well as searching the text catches a message that is repeated or comes
    // with others.
    EXPECT_EQ(lineCount(err), 1u) << err;
    EXPECT_NE(err.find("lumo-tuner: the JACK server stopped"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Signals, JackLiveLoss,
                         ::testing::Values(NamedSignal{"killed", SIGKILL}, NamedSignal{"terminated", SIGTERM}),
                         lumo::test::CaseName());

TEST(JackLive, ReconnectGoesOnWithANewServerOfTheSameName) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    const std::string env = jack.server.env();
    Child live(liveArgs({"--reconnect", "--connect", "tone:out_1"}), {env});
    ASSERT_TRUE(live.waitForOutput("\"type\":\"block\"", 10)) << live.err();
    jack.tone.reset();
    ASSERT_TRUE(jack.server.restart(SIGKILL, 44100));
    Child tone({LUMO_TEST_TONE_PATH, "tone", "445"}, {env});
    ASSERT_TRUE(tone.waitForOutput("ready", 10));
    for (int i = 0; i < 500 && live.err().find("reconnected\n") == std::string::npos; ++i) usleep(10000);
    ASSERT_NE(live.err().find("reconnected\n"), std::string::npos) << live.err();
    // Blocks after the reconnection, at the new rate, read the tone again.
    EXPECT_TRUE(laterBlockShows(live, showsA4Plus19)) << live.err();
    live.signal(SIGTERM);
    EXPECT_EQ(live.wait(10), 143) << live.err();
}

TEST(JackLive, ABufferSizeChangeReinitializesTheUnitAndReadingsGoOn) {
    ToneOnJack jack(48000, 256);
    ASSERT_TRUE(jack.ready);
    Child live(liveArgs({"--connect", "tone:out_1"}), {jack.server.env()});
    ASSERT_TRUE(live.waitForOutput("\"type\":\"block\"", 10)) << live.err();
    ASSERT_EQ(jack.server.tool({"jack_bufsize", "1024"}), 0);
    EXPECT_TRUE(laterBlockShows(live, showsA4Plus19)) << live.err();
    live.signal(SIGINT);
    ASSERT_EQ(live.wait(10), 130) << live.err();
    const auto summary = linesOfType(hosttest::parseJsonLines(live.out()), "summary");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0]["frames"].number, 1024);
}

class JackLiveStops : public ::testing::TestWithParam<NamedSignal> {};

// As analyze: exit code 128 + the signal; and as at the end of the run: the
// summary and the saved state.
TEST_P(JackLiveStops, ASignalEndsTheRunWithItsExitCodeTheSummaryAndTheSavedState) {
    const NamedSignal& stop = GetParam();
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    hosttest::TempFolder folder;
    const std::string state = folder.file("state.plist");
    Child live(liveArgs({"--reference", "415", "--save-state", state}), {jack.server.env()});
    ASSERT_TRUE(live.waitForOutput("\"type\":\"block\"", 10)) << live.err();
    live.signal(stop.signal);
    ASSERT_EQ(live.wait(10), 128 + stop.signal) << live.err();
    EXPECT_EQ(live.err(), std::string("lumo-tuner: interrupted by ") + stop.name + "; the state is saved\n");
    const auto lines = hosttest::parseJsonLines(live.out());
    EXPECT_EQ(lines.back()["type"].text, "summary");
    EXPECT_EQ(lines.front()["reference"].text, "415.0");
    ASSERT_TRUE(hosttest::exists(state));
    Child again(liveArgs({"--seconds", "0.3", "--state", state}), {jack.server.env()});
    ASSERT_EQ(again.wait(20), 0) << again.err();
    EXPECT_EQ(hosttest::parseJsonLines(again.out()).front()["reference"].text, "415.0");
}

INSTANTIATE_TEST_SUITE_P(Signals, JackLiveStops,
                         ::testing::Values(NamedSignal{"SIGINT", SIGINT}, NamedSignal{"SIGTERM", SIGTERM},
                                           NamedSignal{"SIGHUP", SIGHUP}),
                         lumo::test::CaseName());

// The lines of `err` that this program wrote (they start with its name).
std::string ownLines(const std::string& err) {
    std::string own;
    size_t start = 0;
    while (start < err.size()) {
        const size_t end = err.find('\n', start);
        const std::string line = err.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        if (line.rfind("lumo-tuner:", 0) == 0) own += line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return own;
}

// Standard output that takes no more: the run ends at once with one line
// (never exit code 0 with the readings cut off), its state saved.
TEST(JackLive, ReadingsThatCannotBeWrittenEndTheRunWithOneLine) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    const std::pair<hosttest::OutputSink, const char*> sinks[] = {
        {{hosttest::OutputSink::Kind::FullDevice, 0, "full"}, "No space left on device"},
        {{hosttest::OutputSink::Kind::ClosedPipe, 0, "closedpipe"}, "Broken pipe"},
        // The panel's line and a few blocks, then the limit.
        {{hosttest::OutputSink::Kind::CappedFile, 6000, "capped"}, "File too large"}};
    for (const auto& [sink, reason] : sinks) {
        hosttest::TempFolder folder;
        const std::string state = folder.file("state.plist");
        const hosttest::RunResult r = hosttest::runTunerInto(
            sink, {"live", "--audio", "jack", "--no-window", "--json", "--seconds", "10", "--save-state", state}, "",
            {jack.server.env()});
        EXPECT_EQ(r.exitCode, 1) << sink.name << ": " << r.err;
        // Under the size cap libjack's own database may complain too ("BDB0137 write ... File too large"):
        // its lines are not ours, so only ours are counted.
        EXPECT_EQ(ownLines(r.err), std::string("lumo-tuner: standard output: write failed (") + reason + ")\n")
            << sink.name << ": " << r.err;
        EXPECT_TRUE(hosttest::exists(state) || sink.kind != hosttest::OutputSink::Kind::CappedFile) << sink.name;
    }
}

TEST(JackLive, AnUnwritableSaveStateIsRefusedBeforeAnyWork) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    hosttest::TempFolder folder;
    Child live(liveArgs({"--save-state", folder.file("missing/state.plist")}), {jack.server.env()});
    ASSERT_EQ(live.wait(20), 1) << live.err();
    EXPECT_EQ(lineCount(live.err()), 1u) << live.err();
    EXPECT_NE(live.err().find("missing/state.plist: cannot create"), std::string::npos) << live.err();
    EXPECT_EQ(live.out(), "");
}

// Without --audio the run stays with the backend it started on: while JACK is
// down it waits (ALSA's default, here a device reading 220 Hz, is never
// taken), and when JACK is back its --connect is made again.
TEST(JackLive, ReconnectWithoutAudioComesBackToJackWithItsConnections) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    hosttest::TempFolder folder;
    writeFloatWav(folder.file("a3.wav"), 220, 48000, 1, 30);
    const std::string env = jack.server.env();
    Child live({LUMO_TUNER_PATH, "live", "--no-window", "--json", "--reconnect", "--connect", "tone:out_1"},
               {env, writeAlsaConfig(folder, folder.file("a3.wav"), "!default")});
    ASSERT_TRUE(live.waitForOutput("\"type\":\"block\"", 10)) << live.err();
    EXPECT_EQ(hosttest::parseJsonLines(live.out()).front()["audio"].text, "jack");
    jack.tone.reset();
    // Long enough for several attempts to reconnect.
    ASSERT_TRUE(jack.server.restart(SIGKILL, 48000, 256, 2.0));
    Child tone({LUMO_TEST_TONE_PATH, "tone", "445"}, {env});
    ASSERT_TRUE(tone.waitForOutput("ready", 10));
    for (int i = 0; i < 500 && live.err().find("reconnected\n") == std::string::npos; ++i) usleep(10000);
    ASSERT_NE(live.err().find("reconnected\n"), std::string::npos) << live.err();
    EXPECT_TRUE(laterBlockShows(live, showsA4Plus19)) << live.err();
    std::string ports;
    ASSERT_EQ(jack.server.tool({"jack_lsp", "-c"}, &ports), 0);
    EXPECT_NE(ports.find("lumo-tuner:in_1\n   tone:out_1"), std::string::npos) << ports;
    live.signal(SIGTERM);
    EXPECT_EQ(live.wait(10), 143) << live.err();
    EXPECT_EQ(lineCount(live.err()), 3u) << live.err();  // lost, reconnected, interrupted
}

// The server goes while its process thread may be in the callback, and the
// backend is freed to reconnect: under ThreadSanitizer, no race.
TEST(JackLiveRace, LosingTheServerMidCallbackAndReconnectingIsOrdered) {
    // Short periods: the process thread is in the callback much of the time.
    JackServer server(48000, 64);
    ASSERT_TRUE(server.started()) << server.process().err();
    Child live(liveArgs({"--reconnect"}), {server.env()});
    ASSERT_TRUE(live.waitForOutput("\"type\":\"block\"", 20)) << live.err();
    const auto reconnections = [&] {
        const std::string err = live.err();
        size_t n = 0;
        for (size_t at = err.find("reconnected\n"); at != std::string::npos; at = err.find("reconnected\n", at + 1)) ++n;
        return n;
    };
    for (int signal : {SIGTERM, SIGKILL, SIGTERM}) {
        const size_t before = reconnections();
        ASSERT_TRUE(server.restart(signal, 48000, 64));
        for (int i = 0; i < 1000 && live.running() && reconnections() == before; ++i) usleep(10000);
        ASSERT_TRUE(live.running()) << live.err();
        ASSERT_EQ(reconnections(), before + 1) << live.err();
    }
    live.signal(SIGINT);
    EXPECT_EQ(live.wait(20), 130) << live.err();
    EXPECT_EQ(live.err().find("ThreadSanitizer"), std::string::npos) << live.err();
}

TEST(JackLive, TwoChannelsWithMonitoringHaveTheirPortsAndPassTheAudioThrough) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    Child listener({LUMO_TEST_TONE_PATH, "listener", "0"}, {jack.server.env()});
    ASSERT_TRUE(listener.waitForOutput("ready", 10));
    Child live(liveArgs({"--channels", "2", "--monitor", "--connect", "tone:out_1", "tone:out_1"}), {jack.server.env()});
    ASSERT_TRUE(live.waitForOutput("\"type\":\"block\"", 10)) << live.err();
    std::string ports;
    ASSERT_EQ(jack.server.tool({"jack_lsp", "-c"}, &ports), 0);
    for (const char* port : {"lumo-tuner:in_1", "lumo-tuner:in_2", "lumo-tuner:out_1", "lumo-tuner:out_2"})
        EXPECT_NE(ports.find(port), std::string::npos) << ports;
    EXPECT_EQ(jack.server.tool({"jack_connect", "lumo-tuner:out_2", "listener:in_1"}), 0);
    // The tone at 0.5 comes out as it went in.
    bool heard = false;
    for (int i = 0; i < 300 && !heard; ++i) {
        ::usleep(10000);
        heard = listener.out().find("peak 0.5") != std::string::npos;
    }
    EXPECT_TRUE(heard) << listener.out();
    live.signal(SIGTERM);
    EXPECT_EQ(live.wait(10), 143) << live.err();
}

// The server name is made up for this test, so a JACK server already running on the machine under
// its usual name is not picked up.
TEST(JackLive, NoServerIsOneLineAndExitCode1) {
    Child live(liveArgs({"--seconds", "1"}), {"JACK_DEFAULT_SERVER=" + uniqueName("lumo-absent")});
    ASSERT_EQ(live.wait(20), 1);
    // One line in all: anything else printed to standard error would fail the test.
    EXPECT_EQ(lineCount(live.err()), 1u) << live.err();
    EXPECT_NE(live.err().find("no JACK server is running"), std::string::npos) << live.err();
}

}  // namespace

namespace {

// What the live tuner, with `options`, writes on a terminal of its own
// (script(1) gives it one) in 2 s of the tone.
std::string onATerminal(const ToneOnJack& jack, const std::string& options) {
    const std::string command = std::string(LUMO_TUNER_PATH) + " live --audio jack --no-window --seconds 2 " +
                                options + " --connect tone:out_1";
    Child live({programPath("script"), "-qfec", command, "/dev/null"}, {jack.server.env()});
    EXPECT_EQ(live.wait(30), 0) << live.err();
    return live.out();
}

TEST(JackLive, OnATerminalWithoutWindowOrJsonOneLineIsRedrawnInPlace) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    const std::string out = onATerminal(jack, "");
    // Every update goes back to the line's start and clears what is left: one line.
    EXPECT_NE(out.find("\rA4     +19.6 c  [          |   #      ]  445.0Hz\x1b[K"), std::string::npos) << out;
    EXPECT_GE(std::count(out.begin(), out.end(), '\r'), 10);
    const size_t lastLineEnd = out.find_last_not_of("\r\n");
    EXPECT_EQ(out.substr(0, lastLineEnd).find('\n'), std::string::npos) << "the readout scrolled";
}

TEST(JackLive, OnATerminalALockedNoteSaysSo) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    const std::string out = onATerminal(jack, "--lock A4");
    EXPECT_NE(out.find("  445.0Hz  lock A4\x1b[K"), std::string::npos) << out;
}

TEST(JackLive, ConnectOutWiresTheMonitorOutputsToTheGivenPorts) {
    ToneOnJack jack(48000);
    ASSERT_TRUE(jack.ready);
    Child listener({LUMO_TEST_TONE_PATH, "listener", "0"}, {jack.server.env()});
    ASSERT_TRUE(listener.waitForOutput("ready", 10));
    Child live(liveArgs({"--connect", "tone:out_1", "--connect-out", "listener:in_1", "--seconds", "3"}),
               {jack.server.env()});
    // The tone passes through the unit to the listener, at its 0.5 peak.
    bool heard = false;
    for (int i = 0; i < 300 && !heard; ++i) {
        ::usleep(10000);
        heard = listener.out().find("peak 0.5") != std::string::npos;
    }
    EXPECT_TRUE(heard) << listener.out() << live.err();
    EXPECT_EQ(live.wait(20), 0) << live.err();
}

TEST(LiveAudio, NeitherJackNorAlsaNamesBoth) {
    hosttest::TempFolder folder;
    const std::string config = folder.file("asound.conf");
    hosttest::writeText(config, "# no devices at all\n");
    Child live({LUMO_TUNER_PATH, "live", "--no-window", "--seconds", "1"},
               {"JACK_DEFAULT_SERVER=lumo-no-such-server", "ALSA_CONFIG_PATH=" + config});
    ASSERT_EQ(live.wait(20), 1);
    const std::string err = live.err();
    EXPECT_EQ(lineCount(err), 1u) << err;
    EXPECT_NE(err.find("no JACK server is running"), std::string::npos) << err;
    EXPECT_NE(err.find("ALSA device \"default\""), std::string::npos) << err;
}

}  // namespace
