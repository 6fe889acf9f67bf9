// Changes from outside the panel (host automation, restored state) reach its
// controls and displays through the parameter listener.
#include <gtest/gtest.h>

#include "PanelSession.h"
#include "UnitProperties.h"
#include "Signals.h"

namespace lumo::test {
namespace {

NSInteger selectedIndex(const PanelSession& session, std::string_view popUp) {
    const Ref<NSDictionary> state = session.state(popUp);
    const NSNumber* n = numberForKey(state.get(), "selected");
    // -100 is no index and also differs from the -1 of a pop-up without a selection, so a missing
    // control cannot pass for either.
    return n ? static_cast<NSInteger>(n->longLongValue()) : -100;
}

TEST(PanelParameters, HostTranspositionIsShownWithinTheListenerInterval) {
    PanelSession session;
    session.play(sine(233.08, 44100.0));
    session.renderBlocks(3);
    // The starting point must hold, or the changes checked below would prove nothing. 233.08 Hz is
    // the B flat below A 440, and the accidental is the flat sign in UTF-8.
    ASSERT_EQ(session.text("uiNoteText"), "B");
    ASSERT_EQ(session.text("uiAccidentalText"), "\xE2\x99\xAD");

    session.automate(kTunerParam_Transpose, -2.0f);
    session.settle();

    EXPECT_EQ(session.number("transpose"), -2.0);
    // Items start at -11, so -2 is item -2 + 11 = 9.
    EXPECT_EQ(selectedIndex(session, "mTransposePopUpButton"), 9);
    EXPECT_EQ(session.text("uiTransposeText"), "C = A#/Bb (-2)");
    // Written note: concert B flat 3 reads as C 4; the frequencies stay concert.
    EXPECT_EQ(session.text("uiNoteText"), "C");
    EXPECT_EQ(session.text("uiAccidentalText"), "");
    // Two semitones up from B flat 3 crosses into the next octave, since octave numbers change at
    // C.
    EXPECT_EQ(session.text("uiOctaveText"), "4");
    EXPECT_EQ(session.text("uiIdealPitchText"), "233.1Hz");
}

// A parameter value set from outside and the pop-up item it must select.
struct NotificationCase {
    AudioUnitParameterID id;
    Float32 value;
    const char* popUp;
    NSInteger index;
};

void PrintTo(const NotificationCase& c, std::ostream* os) { *os << "parameter " << c.id << " = " << c.value; }

class PanelNotification : public ::testing::TestWithParam<NotificationCase> {};

TEST_P(PanelNotification, SelectsThePopUpItemOfTheValue) {
    const NotificationCase& c = GetParam();
    PanelSession session;
    // Lets the unit's initial values arrive first, so that they cannot overwrite the automated one
    // afterwards.
    session.settle();
    session.automate(c.id, c.value);
    session.settle();
    EXPECT_EQ(selectedIndex(session, c.popUp), c.index);
}

// Tuning 1 selects item 2, as item 1 stands for no value of its own. Transpose is offset by 11, so
// -11 gives 0 and 11 gives 22; the tonic is its own index.
INSTANTIATE_TEST_SUITE_P(IndexMapping, PanelNotification,
                         ::testing::Values(NotificationCase{kTunerParam_Tuning, 1.0f, "uiTuningPopUpButton", 2},
                                           NotificationCase{kTunerParam_Tuning, 0.0f, "uiTuningPopUpButton", 0},
                                           NotificationCase{kTunerParam_Transpose, -11.0f, "mTransposePopUpButton", 0},
                                           NotificationCase{kTunerParam_Transpose, 11.0f, "mTransposePopUpButton", 22},
                                           NotificationCase{kTunerParam_Tonic, 5.0f, "mTonicPopUpButton", 5}));

TEST(PanelParameters, ReferencePitchFromTheHostReachesFieldStepperAndDisplay) {
    PanelSession session;
    session.settle();
    session.automate(kTunerParam_ReferencePitch, 415.0f);
    session.settle();
    EXPECT_EQ(session.number("referencePitch"), 415.0);
    const Ref<NSDictionary> stepperState = session.state("uiReferencePitchStepper");
    const NSNumber* stepper = numberForKey(stepperState.get(), "value");
    ASSERT_NE(stepper, nullptr);
    // Model, stepper and field are checked separately, since each could keep its old value while
    // the others follow.
    EXPECT_EQ(stepper->doubleValue(), 415.0);
    EXPECT_EQ(session.control<NSTextField>("uiReferencePitchText")->floatValue(), 415.0f);
    // 440 Hz against A = 415 Hz: A sharp / B flat 4.
    EXPECT_EQ(session.text("uiNoteText"), "B");
    // One semitone above 415 Hz is 415 * 2^(1/12) = 439.68 Hz. No tone is played, so the 440 Hz is
    // the one the panel starts with.
    EXPECT_EQ(session.text("uiIdealPitchText"), "439.7Hz");
}

TEST(PanelParameters, RestoredClassInfoReachesTheControls) {
    // A second unit with other settings provides the saved state.
    PanelSession saved(PanelSession::Options{44100.0, 1, false});
    // Four different values, so two parameters swapped on the way would show.
    const std::pair<AudioUnitParameterID, Float32> settings[] = {
        {kTunerParam_ReferencePitch, 442.0f}, {kTunerParam_Tuning, 1.0f}, {kTunerParam_Tonic, 2.0f},
        {kTunerParam_Transpose, 3.0f}};
    // A plain set is enough here: this session has no panel to notify and only its saved state
    // matters.
    for (const auto& [id, value] : settings)
        ASSERT_EQ(AudioUnitSetParameter(saved.unit(), id, kAudioUnitScope_Global, 0, value, 0), noErr);
    const Ref<NSDictionary> state = saveClassInfo(saved.unit());
    ASSERT_TRUE(state);

    PanelSession session;
    session.settle();
    // Restored after the panel has settled, so the values must come in as changes and not as part
    // of the first synchronization.
    ASSERT_EQ(restoreClassInfo(session.unit(), state.get()), noErr);
    session.settle();

    EXPECT_EQ(session.number("referencePitch"), 442.0);
    EXPECT_EQ(session.number("tuning"), 1.0);
    EXPECT_EQ(session.number("tonic"), 2.0);
    EXPECT_EQ(session.number("transpose"), 3.0);
    EXPECT_EQ(selectedIndex(session, "uiTuningPopUpButton"), 2);
    EXPECT_EQ(selectedIndex(session, "mTonicPopUpButton"), 2);
    // 3 + 11, by the offset of the transpose menu.
    EXPECT_EQ(selectedIndex(session, "mTransposePopUpButton"), 14);
    EXPECT_EQ(session.text("uiTransposeText"), "C = D#/Eb (+3)");
    EXPECT_EQ(session.control<NSTextField>("uiReferencePitchText")->floatValue(), 442.0f);
}

}  // namespace
}  // namespace lumo::test
