// The panel's controls, used as a person uses them, write the unit.
#include <gtest/gtest.h>

#include "PanelSession.h"

namespace lumo::test {
namespace {

struct ReferenceEntryCase {
    const char* typed;
    bool beeps;
    Float32 stored;  // in the panel, the field, the stepper and the unit
};

void PrintTo(const ReferenceEntryCase& c, std::ostream* os) { *os << "typed " << c.typed; }

class PanelReferenceEntry : public ::testing::TestWithParam<ReferenceEntryCase> {};

// Types a reference and expects the same Float32 in the field, the stepper, the unit and the
// panel's own number. These are read before the run loop is run again, so the entry itself must
// have updated all of them.
TEST_P(PanelReferenceEntry, ClampsAndBeepsOutsideTheRange) {
    const ReferenceEntryCase& c = GetParam();
    PanelSession session;
    session.settle();
    NSTextField* field = session.control<NSTextField>("uiReferencePitchText");
    ASSERT_NE(field, nullptr);

    // Beeps are counted as a difference, so those made before the entry do not matter.
    const uint64_t beepsBefore = Beep::count();
    ASSERT_TRUE(field->userSetStringValue(c.typed));
    EXPECT_EQ(Beep::count() - beepsBefore, c.beeps ? 1u : 0u);
    EXPECT_EQ(field->floatValue(), c.stored);
    EXPECT_EQ(session.control<NSStepper>("uiReferencePitchStepper")->floatValue(), c.stored);
    EXPECT_EQ(session.parameter(kTunerParam_ReferencePitch), c.stored);
    // Narrowed to Float32 first, because 499.9 held as a double is not equal to 499.9f.
    EXPECT_EQ(static_cast<Float32>(session.number("referencePitch")), c.stored);

    // The unit's notification comes back and leaves everything as it is.
    session.settle();
    EXPECT_EQ(field->floatValue(), c.stored);
    EXPECT_EQ(Beep::count() - beepsBefore, c.beeps ? 1u : 0u);
}

// Both edges belong to the range: 349 and 499.9 are stored without a beep, while 348.9 and 500
// beep and move to the nearer edge. Text that is no number beeps and ends at the lower edge.
INSTANTIATE_TEST_SUITE_P(Entries, PanelReferenceEntry,
                         ::testing::Values(ReferenceEntryCase{"500", true, 499.9f},
                                           ReferenceEntryCase{"348.9", true, 349.0f},
                                           ReferenceEntryCase{"499.9", false, 499.9f},
                                           ReferenceEntryCase{"349", false, 349.0f},
                                           ReferenceEntryCase{"415", false, 415.0f},
                                           ReferenceEntryCase{"abc", true, 349.0f}));

// The run loop is not run after the direct write, so the panel still shows 440 while the unit
// holds 441. Typing 440 matches what is shown and must send nothing; a write would have put the
// unit back to 440.
TEST(PanelActions, TypingTheReferenceAlreadyShownDoesNothing) {
    PanelSession session;
    session.settle();
    // Behind the panel's back, so that a write would show.
    ASSERT_EQ(AudioUnitSetParameter(session.unit(), kTunerParam_ReferencePitch, kAudioUnitScope_Global, 0, 441.0f, 0),
              noErr);
    const uint64_t beepsBefore = Beep::count();
    NSTextField* field = session.control<NSTextField>("uiReferencePitchText");
    ASSERT_TRUE(field->userSetStringValue("440"));
    EXPECT_EQ(Beep::count(), beepsBefore);
    EXPECT_EQ(session.parameter(kTunerParam_ReferencePitch), 441.0f);
    EXPECT_EQ(session.number("referencePitch"), 440.0);
}

TEST(PanelActions, StepperWritesItsValueUnclamped) {
    PanelSession session;
    session.settle();
    NSStepper* stepper = session.control<NSStepper>("uiReferencePitchStepper");
    ASSERT_NE(stepper, nullptr);
    ASSERT_TRUE(stepper->userIncrement());
    // The expected value is read from the stepper, so the test does not depend on the size of a
    // step.
    const float expected = stepper->floatValue();
    // Without this check, a click that changed nothing would pass every comparison below with the
    // initial 440.
    EXPECT_NE(expected, 440.0f);
    EXPECT_EQ(session.parameter(kTunerParam_ReferencePitch), expected);
    EXPECT_EQ(static_cast<float>(session.number("referencePitch")), expected);
    EXPECT_EQ(session.control<NSTextField>("uiReferencePitchText")->floatValue(), expected);
}

// index is the item's position in the menu and sent is the parameter value it stands for; the two
// often differ.
struct PopUpCase {
    const char* popUp;
    NSInteger index;
    AudioUnitParameterID id;
    Float32 sent;
};

void PrintTo(const PopUpCase& c, std::ostream* os) { *os << c.popUp << " item " << c.index; }

class PanelPopUpAction : public ::testing::TestWithParam<PopUpCase> {};

TEST_P(PanelPopUpAction, ChoosingAnItemSendsItsValue) {
    const PopUpCase& c = GetParam();
    PanelSession session;
    session.settle();
    NSPopUpButton* popUp = session.control<NSPopUpButton>(c.popUp);
    ASSERT_NE(popUp, nullptr);
    // The tonic pop-up is disabled under equal temperament; a person picks a
    // temperament first.
    if (!popUp->isEnabled()) {
        // Item 2 is a temperament other than equal. The run loop then has to deliver the change,
        // so that the panel has enabled the tonic pop-up before an item is chosen in it.
        ASSERT_TRUE(session.control<NSPopUpButton>("uiTuningPopUpButton")->userSelectItemAtIndex(2));
        session.settle();
    }
    ASSERT_TRUE(popUp->userSelectItemAtIndex(c.index));
    // Read before settling: the choice must reach the unit within the action itself.
    EXPECT_EQ(session.parameter(c.id), c.sent);
    session.settle();
    // The notification selects the item of the value that was sent.
    EXPECT_EQ(popUp->indexOfSelectedItem(), c.index);
}

// Three mappings: tuning skips item 1, so items 2 and 3 send 1 and 2; a tonic sends its index; a
// transposition sends its index less 11, so item 0 gives -11, item 11 gives 0 and item 22 gives
// 11.
INSTANTIATE_TEST_SUITE_P(Mapping, PanelPopUpAction,
                         ::testing::Values(PopUpCase{"uiTuningPopUpButton", 0, kTunerParam_Tuning, 0.0f},
                                           PopUpCase{"uiTuningPopUpButton", 2, kTunerParam_Tuning, 1.0f},
                                           PopUpCase{"uiTuningPopUpButton", 3, kTunerParam_Tuning, 2.0f},
                                           PopUpCase{"mTonicPopUpButton", 3, kTunerParam_Tonic, 3.0f},
                                           PopUpCase{"mTonicPopUpButton", 11, kTunerParam_Tonic, 11.0f},
                                           PopUpCase{"mTransposePopUpButton", 0, kTunerParam_Transpose, -11.0f},
                                           PopUpCase{"mTransposePopUpButton", 11, kTunerParam_Transpose, 0.0f},
                                           PopUpCase{"mTransposePopUpButton", 22, kTunerParam_Transpose, 11.0f}));

TEST(PanelActions, TuningItemOneIsNoTemperamentAndCannotBeChosen) {
    PanelSession session;
    session.settle();
    NSPopUpButton* tuning = session.control<NSPopUpButton>("uiTuningPopUpButton");
    // Puts 1.0 in the unit first, so that the refused choice has a known value to leave untouched.
    ASSERT_TRUE(tuning->userSelectItemAtIndex(2));
    EXPECT_FALSE(tuning->userSelectItemAtIndex(1));
    EXPECT_EQ(session.parameter(kTunerParam_Tuning), 1.0f);
}

TEST(PanelActions, TranspositionChoiceUpdatesTheLabelAtOnce) {
    PanelSession session;
    session.settle();
    // Item 14 is 14 - 11 = +3 semitones. Nothing settles between this choice and the checks, so
    // the texts must change in the action, without waiting for the unit's notification.
    ASSERT_TRUE(session.control<NSPopUpButton>("mTransposePopUpButton")->userSelectItemAtIndex(14));
    EXPECT_EQ(session.text("uiTransposeText"), "C = D#/Eb (+3)");
    EXPECT_EQ(session.number("transpose"), 3.0);
    // 440 Hz read by an instrument in E flat: F sharp 4.
    EXPECT_EQ(session.text("uiNoteText"), "F");
    EXPECT_EQ(session.text("uiAccidentalText"), "\xE2\x99\xAF");
}

}  // namespace
}  // namespace lumo::test
