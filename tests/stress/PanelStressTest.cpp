// The panel under what a host can do to it: parameter values far outside
// their ranges, a main thread that stops serving the run loop while the
// render thread goes on, and panels that come and go on several units while
// each unit renders on its own thread.
#include "NamedCase.h"
#include "PanelSession.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace lumo::test {
namespace {

constexpr double kRate = 44100.0;

struct FarValueCase : NamedCase {
    AudioUnitParameterID parameter;
    Float32 value;
};

// Beyond every loaded temperament, and beyond what any integer holds.
const FarValueCase kFarValues[] = {
    {"TuningJustPastTheRows", kTunerParam_Tuning, 32.0f},
    {"TuningAThousand", kTunerParam_Tuning, 1000.0f},
    {"TuningPastInt32", kTunerParam_Tuning, 3.0e9f},
    {"TuningHuge", kTunerParam_Tuning, 1.0e30f},
    {"TuningMinusOne", kTunerParam_Tuning, -1.0f},
    {"TuningHugeNegative", kTunerParam_Tuning, -1.0e30f},
    {"TuningFraction", kTunerParam_Tuning, 1.5f},
    {"TonicHuge", kTunerParam_Tonic, 1.0e30f},
    {"TonicNegative", kTunerParam_Tonic, -13.0f},
    {"TransposeHuge", kTunerParam_Transpose, 3.0e38f},
    {"TransposeHugeNegative", kTunerParam_Transpose, -3.0e38f},
    {"ReferencePitchHuge", kTunerParam_ReferencePitch, 3.0e38f},
    {"ReferencePitchZero", kTunerParam_ReferencePitch, 0.0f},
    {"ReferencePitchNegative", kTunerParam_ReferencePitch, -440.0f},
    {"ReferencePitchDenormal", kTunerParam_ReferencePitch, 1.0e-40f},
};

class PanelFarValues : public ::testing::TestWithParam<FarValueCase> {};

// The panel takes the value, keeps processing blocks and keeps its texts.
TEST_P(PanelFarValues, PanelKeepsWorkingAndShowsSomethingSensible) {
    const FarValueCase& c = GetParam();
    PanelSession session;
    session.settle();
    session.play(sine(440.0, kRate));
    session.renderBlocks(2);
    session.automate(c.parameter, c.value);
    session.settle();
    const double before = session.number("blocks");
    session.renderBlocks(3);
    EXPECT_EQ(session.number("blocks"), before + 3);
    EXPECT_FALSE(session.text("uiNoteText").empty());
    EXPECT_FALSE(session.text("uiActualPitchText").empty());
    if (c.parameter == kTunerParam_Tuning && c.value != 1.5f) {
        // No loaded row: the note display and the tonic menu are equal temperament's.
        EXPECT_EQ(session.text("uiIdealPitchText"), "440.0Hz");
        EXPECT_FALSE(session.control<NSPopUpButton>("mTonicPopUpButton")->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Values, PanelFarValues, ::testing::ValuesIn(kFarValues), CaseName());

// Rates a host may switch to after the panel is open, up to 768 kHz: the
// unit's blocks grow with the rate, and the panel must still take them.
class PanelRateSwitch : public ::testing::TestWithParam<double> {};

TEST_P(PanelRateSwitch, BlocksAtTheNewRateReachThePanel) {
    PanelSession session;
    session.settle();
    session.play(sine(440.0, kRate));
    session.renderBlocks(1);
    ASSERT_EQ(session.hosted().setSampleRate(GetParam()), noErr);
    ASSERT_EQ(session.hosted().reset(), noErr);
    session.play(sine(440.0, GetParam()));
    const double before = session.number("blocks");
    session.render(3ull * TunerCaptureBlockLength(GetParam()) + 1, 4096);
    EXPECT_EQ(session.number("blocks"), before + 3);
    EXPECT_EQ(session.number("dropped"), 0.0);
    EXPECT_EQ(session.number("sampleRate"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rates, PanelRateSwitch, ::testing::Values(8000.0, 96000.0, 192000.0, 384000.0, 768000.0));

// The main thread stops serving its run loop; the render thread must go on
// at its own pace (the join below would hang if it waited), the hand-off
// keeps its bound, and every block is either processed or counted as dropped.
TEST(PanelThreadStress, StalledMainLoopDropsAndCountsWhileRenderingGoesOn) {
    PanelSession session;
    session.settle();
    session.play(sine(440.0, kRate));
    const UInt32 length = TunerCaptureBlockLength(kRate);
    const UInt64 startFrame = session.hosted().framesRendered();
    const double blocksBefore = session.number("blocks") + session.number("dropped");
    std::thread renderer([&] {
        // Two hundred blocks, far more than any hand-off holds.
        while (session.hosted().framesRendered() < startFrame + 200ull * length)
            if (session.hosted().render(256) != noErr) return;
    });
    renderer.join();
    const UInt64 endFrame = session.hosted().framesRendered();
    const double delivered = double(endFrame / length - startFrame / length);
    session.runLoopOnce();
    const double processed = session.number("blocks");
    const double dropped = session.number("dropped");
    EXPECT_GT(dropped, 0.0);
    EXPECT_LT(processed, delivered);
    EXPECT_EQ(processed + dropped, blocksBefore + delivered);
    // The main thread is back: blocks flow again, none dropped.
    session.renderBlocks(3);
    EXPECT_EQ(session.number("dropped"), dropped);
}

// Two units, each rendering on its own thread, while the main thread opens
// and frees panels on both in turn: the process-wide registries (classes,
// listeners, run loop) are shared by everything at once.
TEST(PanelThreadStress, TwoUnitsRenderWhilePanelsComeAndGo) {
    std::vector<std::unique_ptr<PanelSession>> sessions;
    for (int i = 0; i < 2; ++i) {
        sessions.push_back(std::make_unique<PanelSession>(PanelSession::Options{kRate, UInt32(i + 1), false}));
        sessions.back()->play(sine(330.0 * (i + 1), kRate));
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> renderers;
    for (auto& s : sessions)
        renderers.emplace_back([&stop, session = s.get()] {
            // Relaxed: a stop flag; nothing else is published through it.
            while (!stop.load(std::memory_order_relaxed))
                if (session->hosted().render(128) != noErr) return;
        });
    double seen = 0;
    for (int round = 0; round < 40; ++round) {
        PanelSession& session = *sessions[round % 2];
        ASSERT_TRUE(session.openPanel());
        for (int pass = 0; pass < 4; ++pass) {
            session.runLoopOnce();
            std::this_thread::yield();
        }
        seen += session.number("blocks") + session.number("dropped");
        session.automate(kTunerParam_Tuning, float(round % 3));
        session.closePanel();
        session.runLoopOnce();
    }
    // Relaxed: the joins below order everything the renderers did.
    stop.store(true, std::memory_order_relaxed);
    for (auto& t : renderers) t.join();
    EXPECT_GT(seen, 0.0);
}

}  // namespace
}  // namespace lumo::test
