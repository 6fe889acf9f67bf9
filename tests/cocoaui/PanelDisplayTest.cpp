// What the panel shows for a tone rendered through the unit.
#include <gtest/gtest.h>

#include "PanelSession.h"
#include "Signals.h"

namespace lumo::test {
namespace {

// 445 Hz lies 1200 * log2(445 / 440) = 19.56 cents above A 4. The panel shows +19, so the fraction
// is cut off and not rounded.
TEST(PanelDisplay, Sine445HzAt44100In512FrameSlicesShowsASharpBy19Cents) {
    PanelSession session;
    session.play(sine(445.0, 44100.0));
    session.renderBlocks(4);

    EXPECT_EQ(session.text("uiNoteText"), "A");
    EXPECT_EQ(session.text("uiAccidentalText"), "");
    EXPECT_EQ(session.text("uiOctaveText"), "4");
    EXPECT_EQ(session.text("uiCentText"), "+19");
    EXPECT_EQ(session.text("uiActualPitchText"), "445.0Hz");
    EXPECT_EQ(session.text("uiDiffPitchText"), "+5.0Hz");
    EXPECT_EQ(session.text("uiIdealPitchText"), "440.0Hz");
    EXPECT_EQ(session.image("mSharpDot"), "red24x24");
    EXPECT_EQ(session.image("mFlatDot"), "gray24x24");
    // Blue is this dot's look while the pitch is off; it turns green when the note is in tune.
    EXPECT_EQ(session.image("mInTuneDot"), "blue28x28");

    // Held in a named Ref because the lookups below return plain pointers into the snapshot.
    const Ref<NSDictionary> meter = session.state("mTuningMeterView");
    ASSERT_NE(numberForKey(meter.get(), "cent"), nullptr);
    // The meter gets the same whole number of cents as the text, not 19.56.
    EXPECT_EQ(numberForKey(meter.get(), "cent")->floatValue(), 19.0f);
    ASSERT_NE(stringForKey(meter.get(), "needle"), nullptr);
    EXPECT_EQ(stringForKey(meter.get(), "needle")->UTF8String(), "tuningneedle");

    // The frequency is measured from the samples, hence the tolerance; the texts above round it to
    // one decimal.
    EXPECT_NEAR(session.number("frequency"), 445.0, 0.05);
    EXPECT_EQ(session.number("sampleRate"), 44100.0);
    EXPECT_EQ(session.number("dropped"), 0.0);
}

// Nothing is rendered here, so the display cannot come from audio: the block count is still 0
// while the panel already shows 440 Hz.
TEST(PanelDisplay, AfterBindingShowsTheCreationFrequencyAgainstTheUnitSettings) {
    PanelSession session;
    // The unit's values arrive with the first pass of the run loop.
    session.runLoopOnce();

    EXPECT_EQ(session.text("uiNoteText"), "A");
    EXPECT_EQ(session.text("uiOctaveText"), "4");
    // The literal is split because a hex escape takes in every hex digit that follows it; joined
    // up, the 0 would become part of the escape.
    EXPECT_EQ(session.text("uiCentText"), "\xC2\xB1" "0");
    EXPECT_EQ(session.text("uiActualPitchText"), "440.0Hz");
    EXPECT_EQ(session.text("uiDiffPitchText"), "\xC2\xB1" "0.0Hz");
    EXPECT_EQ(session.text("uiIdealPitchText"), "440.0Hz");
    // Without a transposition the text stays empty, where +3 gives "C = D#/Eb (+3)".
    EXPECT_EQ(session.text("uiTransposeText"), "");
    EXPECT_EQ(session.image("mInTuneDot"), "green28x28");
    EXPECT_EQ(session.image("mFlatDot"), "gray24x24");
    EXPECT_EQ(session.image("mSharpDot"), "gray24x24");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(session.image("mLevel" + std::to_string(i)), "gray16x16") << i;

    const Ref<NSDictionary> meter = session.state("mTuningMeterView");
    ASSERT_NE(numberForKey(meter.get(), "cent"), nullptr);
    EXPECT_EQ(numberForKey(meter.get(), "cent")->floatValue(), 0.0f);
    EXPECT_EQ(stringForKey(meter.get(), "needle")->UTF8String(), "intuneneedle");

    EXPECT_EQ(session.number("frequency"), 440.0);
    EXPECT_EQ(session.number("referencePitch"), 440.0);
    EXPECT_EQ(session.number("blocks"), 0.0);
    EXPECT_EQ(session.number("bound"), 1.0);
}

// The update cycle raises the hold to the block's level before the lights
// are set, so a steady block shows its own level as the marker.
struct LevelCase {
    // Peak of the sine that is played, as a fraction of full scale.
    double amplitude;
    // Expected panel level, which moves in step with decibels: going from 0.1 to 0.005 is a drop
    // of 26 dB, and the level falls from 75 to 49.
    int level;
    const char* lights[8];  // mLevel0 (bottom) to mLevel7
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << "amplitude " << c.amplitude; }

class PanelLevelColumn : public ::testing::TestWithParam<LevelCase> {};

// Level and hold must be equal after three equal blocks, so the topmost lit light is the marker
// and the ones below it are plain.
TEST_P(PanelLevelColumn, SteadyToneShowsItsLevelWithTheMarkerOnTop) {
    const LevelCase& c = GetParam();
    PanelSession session;
    session.play(sine(440.0, 44100.0, c.amplitude));
    session.renderBlocks(3);
    EXPECT_EQ(session.number("peak"), c.level);
    EXPECT_EQ(session.number("peakHold"), c.level);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(session.image("mLevel" + std::to_string(i)), c.lights[i]) << "light " << i;
}

// At 95 the column is full, with the marker in the top light. At 75 only the bottom light is on
// and is itself the marker. At 49 the level and the hold are still reported, but they lie below
// the first light and the column stays dark.
INSTANTIATE_TEST_SUITE_P(
    Levels, PanelLevelColumn,
    ::testing::Values(
        LevelCase{0.9, 95, {"green16x16", "green16x16", "green16x16", "green16x16", "green16x16", "green16x16",
                            "green16x16", "yellow16x16"}},
        LevelCase{0.1, 75, {"yellow16x16", "gray16x16", "gray16x16", "gray16x16", "gray16x16", "gray16x16",
                            "gray16x16", "gray16x16"}},
        LevelCase{0.005, 49, {"gray16x16", "gray16x16", "gray16x16", "gray16x16", "gray16x16", "gray16x16",
                              "gray16x16", "gray16x16"}}));

TEST(PanelDisplay, QuietBlockGivesTheStrobeNoDataAndNoPitch) {
    PanelSession session;
    session.play(sine(440.0, 44100.0, 0.005));
    session.renderBlocks(2);
    // The block is processed and counted, or renderBlocks() would run to its limit; it is merely
    // too quiet for a pitch.
    EXPECT_EQ(session.number("detected"), 0.0);
    const Ref<NSDictionary> strobe = session.state("mStrobeView");
    ASSERT_NE(numberForKey(strobe.get(), "hasData"), nullptr);
    EXPECT_FALSE(numberForKey(strobe.get(), "hasData")->boolValue());

    // Same session, louder tone: the strobe must recover from the quiet blocks without being bound
    // again.
    session.play(sine(440.0, 44100.0, 0.5));
    session.renderBlocks(2);
    // Fetched again because the earlier snapshot shows the quiet state. The temporary Ref lives to
    // the end of the statement, so the number taken from it is still valid.
    EXPECT_TRUE(numberForKey(session.state("mStrobeView").get(), "hasData")->boolValue());
    EXPECT_EQ(numberForKey(session.state("mStrobeView").get(), "sampleRate")->doubleValue(), 44100.0);
}

}  // namespace
}  // namespace lumo::test
