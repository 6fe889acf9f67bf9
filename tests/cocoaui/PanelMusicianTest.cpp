// The musician's display, chosen by the host: the strobe at display rate read
// back frame by frame from the strobe view, the sensitivity, the idle state
// and the tenths, on the panel the built bundles give, on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "PanelSession.h"
#include "Signals.h"
#include "appkit/ClassRegistry.h"
#include "core/ReadingGate.h"

namespace lumo::test {
namespace {

void choose(PanelSession& session, const char* selector, NSObject* value) {
    ASSERT_TRUE(ClassRegistry::sendAction(selector, session.panel(), value)) << selector;
}

void musician(PanelSession& session) {
    choose(session, "setDisplay:", make<NSString>("musician").get());
}

double strobeNumber(const PanelSession& session, const char* key) {
    // The dictionary owns the number: hold it while the number is read.
    const Ref<NSDictionary> state = session.state("mStrobeView");
    const NSNumber* n = numberForKey(state.get(), key);
    return n ? n->doubleValue() : std::nan("");
}

struct Frame {
    double t, cycles;
};

// The strobe's phase at every frame it drew during `seconds`, rendering in
// slices of a quarter frame.
std::vector<Frame> drawnFrames(PanelSession& session, double seconds) {
    const UInt32 slice = UInt32(session.sampleRate() / 240.0);
    std::vector<Frame> frames;
    double drawn = strobeNumber(session, "displayFrames");
    for (double t = 0; t < seconds; t += slice / session.sampleRate()) {
        session.render(slice, slice);
        const double now = strobeNumber(session, "displayFrames");
        if (now == drawn) continue;
        drawn = now;
        frames.push_back({strobeNumber(session, "displayTime"), strobeNumber(session, "displayCycles")});
    }
    return frames;
}

struct StrobeCase {
    double rate;
    double noteHz;  // A4, A6, C8 at 440
};
void PrintTo(const StrobeCase& c, std::ostream* os) { *os << c.noteHz << " Hz at " << c.rate; }
class DisplayRateStrobe : public ::testing::TestWithParam<StrobeCase> {};

TEST_P(DisplayRateStrobe, MovesAtTheDeviationsSpeedEveryFrameAndStandsStillInTune) {
    const StrobeCase c = GetParam();
    // The deviations at which a per-block strobe stands still or flickers.
    for (double deviation : {0.05, 1.0, 5.0, 13.75, 27.5, -5.0, 0.0}) {
        PanelSession session(PanelSession::Options{c.rate});
        musician(session);
        session.play(sine(c.noteHz + deviation, c.rate));
        session.renderSeconds(0.6);
        // Far enough off (13.75 or 27.5 Hz at A4) the nearest note is the next
        // one: the deviation is from the note shown.
        const double ideal = session.number("idealFrequency");
        ASSERT_LT(std::fabs(1200.0 * std::log2((c.noteHz + deviation) / ideal)), 50.0) << deviation;
        const double expected = c.noteHz + deviation - ideal;
        const std::vector<Frame> frames = drawnFrames(session, 1.0);
        // 60 frames per second, paced by the frame timer.
        EXPECT_GE(frames.size(), 58u) << deviation;
        EXPECT_LE(frames.size(), 61u) << deviation;
        for (size_t i = 1; i < frames.size(); ++i) {
            const double moved = frames[i].cycles - frames[i - 1].cycles;
            if (deviation == 0.0) {
                EXPECT_EQ(moved, 0.0) << "in tune, frame " << i;
                continue;
            }
            const double speed = moved / (frames[i].t - frames[i - 1].t);
            EXPECT_NEAR(speed, expected, 0.05 * std::fabs(expected)) << deviation << " Hz off, frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NotesAndRates, DisplayRateStrobe,
                         ::testing::Values(StrobeCase{44100, 440.0}, StrobeCase{44100, 1760.0},
                                           StrobeCase{44100, 4186.009}, StrobeCase{48000, 440.0},
                                           StrobeCase{48000, 4186.009}, StrobeCase{96000, 1760.0},
                                           StrobeCase{22050, 440.0}));

// A frame draws only the columns whose bars changed, yet leaves the window's
// pixels exactly as a whole drawing of the same frame would.
TEST(DisplayRateStrobe, FramesDrawOnlyTheChangedColumnsAndLeaveTheWholeDrawingsPixels) {
    struct Case {
        double rate, deviation;
    };
    for (const Case c : {Case{44100, 0.05}, Case{44100, 5.0}, Case{48000, -13.75}, Case{96000, 27.5}, Case{22050, 0.0}}) {
        SCOPED_TRACE(std::to_string(c.deviation) + " Hz off at " + std::to_string(c.rate));
        PanelSession session(PanelSession::Options{c.rate});
        musician(session);
        session.play(sine(440.0 + c.deviation, c.rate));
        session.renderSeconds(0.6);
        NSWindow* window = session.panel()->window();
        ASSERT_NE(window, nullptr);
        const NSRect strobe = session.control<NSView>("mStrobeView")->convertRectToWindow(
            session.control<NSView>("mStrobeView")->bounds());
        double drawnArea = 0;
        size_t drawings = 0;
        window->setDamageHandler([&](const std::vector<NSRect>& rects) {
            ++drawings;
            for (const NSRect& r : rects) drawnArea += r.size.width * r.size.height;
        });
        const UInt32 frame = UInt32(c.rate / 60.0);
        int differing = 0, moved = 0;
        Ref<NSImage> before = window->snapshot();
        for (int i = 0; i < 40; ++i) {
            session.render(frame, frame);
            const Ref<NSImage> drawn = window->snapshot();
            window->display();  // the same frame, drawn whole
            const Ref<NSImage> whole = window->snapshot();
            for (int y = 0; y < drawn->pixelsHigh(); ++y)
                for (int x = 0; x < drawn->pixelsWide(); ++x) {
                    differing += drawn->pixelAt(x, y) != whole->pixelAt(x, y);
                    moved += drawn->pixelAt(x, y) != before->pixelAt(x, y);
                }
            before = whole;
        }
        window->setDamageHandler(nullptr);
        EXPECT_EQ(differing, 0);
        const double strobeArea = strobe.size.width * strobe.size.height;
        // The whole drawings counted: one per frame.
        const double partArea = drawnArea - 40 * window->contentSize().width * window->contentSize().height;
        if (c.deviation == 0.0) {
            EXPECT_EQ(moved, 0);
            EXPECT_EQ(drawings, 40u);  // the whole drawings alone: a still pattern draws nothing
        } else {
            EXPECT_GT(moved, 0);
            EXPECT_GT(drawings, 40u);
            // Bars moving at most half a period per frame: at most the bar's rows.
            EXPECT_LE(partArea, 40 * strobeArea) << drawings;
            if (std::fabs(c.deviation) < 1.0) {
                EXPECT_LT(partArea, 40 * strobeArea / 20);
            }
        }
    }
}

TEST(DisplayRateStrobe, TheBlocksSettingGivesThePerBlockStrobeAndItsOwnPhase) {
    PanelSession session;
    musician(session);
    choose(session, "setStrobe:", make<NSString>("blocks").get());
    session.play(sine(445.0, 44100.0));
    session.renderBlocks(6);
    // The per-block strobe's phase index moves on; no display phase is kept.
    EXPECT_GT(strobeNumber(session, "frameIndex"), 0.0);
    EXPECT_TRUE(std::isnan(strobeNumber(session, "displayCycles")));
    EXPECT_EQ(session.text("uiCentText"), "+19.6");
}

// The first note after a silence: which it is and in which block, counted
// from the block the tone starts in (1).
struct FirstNote {
    std::string note, cents;
    int block = 0;
};

// A string's sound with a weak fundamental, the partials above it stronger.
std::function<float(uint64_t)> weakFundamental(double hz, double rate) {
    return [hz, rate](uint64_t n) {
        const double amplitudes[] = {0.08, 0.3, 0.25, 0.15, 0.1, 0.05};
        double v = 0;
        for (int k = 1; k <= 6; ++k) v += amplitudes[k - 1] * std::sin(2 * M_PI * k * hz * double(n) / rate);
        return float(v);
    };
}

FirstNote firstNoteAfterSilence(double rate, double hz, bool partials, double onsetIntoBlock) {
    PanelSession session(PanelSession::Options{rate});
    musician(session);
    session.renderSeconds(1.0);
    const UInt64 length = TunerCaptureBlockLength(rate);
    const UInt64 onset =
        (session.hosted().framesRendered() / length + 1) * length + UInt64(onsetIntoBlock * double(length));
    session.play([tone = partials ? weakFundamental(hz, rate) : sine(hz, rate), onset](UInt64 n) {
        return n < onset ? 0.0f : tone(n - onset);
    });
    session.renderBlocks(1);  // the block before the tone's
    for (int block = 1; block <= 6; ++block) {
        session.renderBlocks(1);
        if (session.text("uiNoteText") != core::kIdleNoteText)
            return {session.text("uiNoteText") + session.text("uiAccidentalText") + session.text("uiOctaveText"),
                    session.text("uiCentText"), block};
    }
    return {};
}

// The cents a text shows ("+19.6", "\u00b10.0"); NaN for none.
double centsOf(std::string text) {
    if (text.rfind("\u00b1", 0) == 0) text.erase(0, std::string("\u00b1").size());
    return text.empty() ? std::nan("") : std::stod(text);
}

struct OnsetCase {
    double rate, hz;
    const char* note;
    double idealHz;
    int withinBlocks;  // the block the note shows in at the latest
    bool partials = false;  // a weak fundamental under strong partials; a sine
};
void PrintTo(const OnsetCase& c, std::ostream* os) { *os << c.hz << " Hz at " << c.rate; }
class FirstNoteDelay : public ::testing::TestWithParam<OnsetCase> {};

// A note shows in the block it starts in, as long as it fills most of it, and
// the first note shown is the right one, to the tenth; notes too low for the
// onset look wait for the whole history, as every note did.
TEST_P(FirstNoteDelay, TheFirstNoteShownIsRightAndComesInTheBlockItStartsIn) {
    const OnsetCase c = GetParam();
    for (double into : {0.0, 0.25}) {
        const FirstNote first = firstNoteAfterSilence(c.rate, c.hz, c.partials, into);
        SCOPED_TRACE("onset " + std::to_string(into) + " into its block, shown in block " +
                     std::to_string(first.block) + ": " + first.note + " " + first.cents);
        EXPECT_EQ(first.note, c.note);
        // The first reading of a low note, from a few periods, may be a cent off.
        EXPECT_NEAR(centsOf(first.cents), 1200.0 * std::log2(c.hz / c.idealHz), 1.5);
        EXPECT_GE(first.block, 1);
        EXPECT_LE(first.block, c.withinBlocks);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NotesAndRates, FirstNoteDelay,
    ::testing::Values(OnsetCase{44100, 445.0, "A4", 440.0, 1}, OnsetCase{48000, 445.0, "A4", 440.0, 1},
                      OnsetCase{22050, 329.0, "E4", 329.628, 1}, OnsetCase{96000, 1767.0, "A6", 1760.0, 1},
                      OnsetCase{48000, 4180.0, "C8", 4186.009, 1}, OnsetCase{44100, 146.0, "D3", 146.832, 1},
                      OnsetCase{44100, 110.0, "A2", 110.0, 2},
                      OnsetCase{44100, 82.0, "E2", 82.407, 2}, OnsetCase{96000, 41.0, "E1", 41.203, 2},
                      OnsetCase{48000, 165.0, "E3", 164.814, 1, true}, OnsetCase{44100, 220.0, "A3", 220.0, 1, true},
                      OnsetCase{44100, 110.0, "A2", 110.0, 2, true}, OnsetCase{96000, 98.0, "G2", 97.999, 2, true}));

// A tone or noise at a level, in dBFS of its peak (noise: of its RMS).
std::function<float(uint64_t)> atLevel(bool noise, double dbfs, double rate) {
    const double a = std::pow(10.0, dbfs / 20.0);
    if (!noise) return sine(440.0 * std::pow(2.0, 3.5 / 1200.0), rate, a);
    auto gen = std::make_shared<std::mt19937>(7);
    auto normal = std::make_shared<std::normal_distribution<float>>(0.0f, float(a));
    return [gen, normal](uint64_t) { return (*normal)(*gen); };
}

struct GateCase {
    double rate;
    bool noise;
    double dbfs;
    bool reads;
};
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << (c.noise ? "noise" : "tone") << " at " << c.dbfs << " dBFS, " << c.rate << " Hz";
}
class Sensitivity : public ::testing::TestWithParam<GateCase> {};

TEST_P(Sensitivity, AtMinus60DbfsQuietNotesReadAndNoiseShowsNothing) {
    const GateCase c = GetParam();
    PanelSession session(PanelSession::Options{c.rate});
    musician(session);
    session.play(atLevel(c.noise, c.dbfs, c.rate));
    session.renderSeconds(1.5);
    if (c.reads) {
        EXPECT_EQ(session.text("uiNoteText"), "A");
        EXPECT_EQ(session.text("uiCentText"), "+3.5");
        EXPECT_EQ(session.number("detected") != 0.0, true);
    } else {
        EXPECT_EQ(session.text("uiNoteText"), "-");
        EXPECT_EQ(session.number("detected"), 0.0);
        EXPECT_EQ(strobeNumber(session, "displayPattern"), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Sensitivity,
                         ::testing::Values(GateCase{48000, false, -35, true}, GateCase{48000, false, -55, true},
                                           GateCase{48000, false, -65, false}, GateCase{48000, true, -70, false},
                                           GateCase{44100, false, -55, true}, GateCase{44100, true, -70, false},
                                           GateCase{96000, false, -55, true}, GateCase{96000, true, -70, false},
                                           GateCase{22050, false, -65, false}));

// The onset look reads from less of the stream: loud noise still shows no note.
TEST(FirstNoteDelay, LoudNoiseShowsNoNote) {
    for (double rate : {22050.0, 44100.0, 96000.0}) {
        PanelSession session(PanelSession::Options{rate});
        musician(session);
        session.play(atLevel(true, -20, rate));
        for (int block = 0; block < 40; ++block) {
            session.renderBlocks(1);
            ASSERT_EQ(session.text("uiNoteText"), core::kIdleNoteText) << rate << " Hz, block " << block;
        }
    }
}

TEST(Sensitivity, TheHostSetsItAndTheSeedsGateIsMinus40) {
    PanelSession session;
    musician(session);
    choose(session, "setSensitivity:", NSNumber::numberWithDouble(-50.0).get());
    session.play(atLevel(false, -55, 44100));
    session.renderSeconds(1.0);
    EXPECT_EQ(session.text("uiNoteText"), "-");
    choose(session, "setSensitivity:", NSNumber::numberWithDouble(-58.0).get());
    session.renderSeconds(1.0);
    EXPECT_EQ(session.text("uiNoteText"), "A");
    // The seed's display: the seed's 0.01 gate, shown as it always was.
    choose(session, "setDisplay:", make<NSString>("seed").get());
    EXPECT_EQ(session.number("sensitivity"), 0.01);
}

TEST(IdleState, NoNoteBeforeTheFirstAndAfterASilenceThenTheNoteInTenths) {
    PanelSession session;
    musician(session);
    session.runLoopOnce();
    session.renderSeconds(0.5);
    auto expectIdle = [&](const char* when) {
        EXPECT_EQ(session.text("uiNoteText"), "-") << when;
        EXPECT_EQ(session.text("uiOctaveText"), "") << when;
        EXPECT_EQ(session.text("uiCentText"), "--.-") << when;
        EXPECT_EQ(session.text("uiActualPitchText"), "---.-Hz") << when;
        EXPECT_EQ(session.image("mInTuneDot"), "gray28x28") << when;
        EXPECT_EQ(session.image("mFlatDot"), "gray24x24") << when;
        EXPECT_EQ(session.image("mSharpDot"), "gray24x24") << when;
        EXPECT_EQ(stringForKey(session.state("mTuningMeterView").get(), "needle")->UTF8String(), "") << when;
        EXPECT_EQ(strobeNumber(session, "displayPattern"), 0.0) << when;
        EXPECT_EQ(session.number("frameTimer"), 0.0) << when;  // an idle panel does not wake
    };
    expectIdle("before any note");
    // A parameter change recomputes the note display, which stays idle.
    session.automate(kTunerParam_ReferencePitch, 442.0f);
    session.settle();
    expectIdle("after a reference change");

    session.automate(kTunerParam_ReferencePitch, 440.0f);
    session.settle();
    session.play(sine(445.0, 44100.0));
    session.renderSeconds(0.6);
    EXPECT_EQ(session.text("uiNoteText"), "A");
    EXPECT_EQ(session.text("uiCentText"), "+19.6");  // 19.56 cents, rounded
    EXPECT_EQ(session.image("mSharpDot"), "red24x24");
    EXPECT_EQ(stringForKey(session.state("mTuningMeterView").get(), "needle")->UTF8String(), "tuningneedle");
    EXPECT_EQ(session.number("frameTimer"), 1.0);

    session.play(silence());
    session.renderSeconds(core::kIdleAfterSilenceSeconds - 0.5);
    EXPECT_EQ(session.text("uiNoteText"), "A");  // a short silence keeps the note
    session.renderSeconds(1.0);
    expectIdle("after the silence");

    // The classic detector in the same display: the seed's whole cents.
    choose(session, "setDetector:", make<NSString>("classic").get());
    session.play(sine(445.0, 44100.0));
    session.renderSeconds(0.6);
    const std::string whole = session.text("uiCentText");
    EXPECT_TRUE(whole == "+19" || whole == "+20") << whole;  // the peak scan's reading varies
}

}  // namespace
}  // namespace lumo::test
