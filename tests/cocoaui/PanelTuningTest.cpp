// The tuning model as the panel lists it: temperament items and tool tips,
// tonic menu titles under each setting.
#include <gtest/gtest.h>

#include <vector>

#include "NamedCase.h"
#include "PanelSession.h"

namespace lumo::test {
namespace {

// Drives a PanelSession by control name and reads back the tuning pop-up, the tonic menu and the
// text fields. The strings and itemTitled helpers turn Cocoa-style lists into values that can be
// compared. Changes are made as user actions or automation, and session.settle() follows them
// before the results are read. The parameterized tonic test sets the reference pitch, then the
// tuning, then the tonic, and compares all twelve titles.
std::vector<std::string> strings(const NSArray* array) {
    std::vector<std::string> out;
    for (size_t i = 0; array != nullptr && i < array->count(); ++i)
        out.push_back(as<NSString>(array->objectAtIndex(i))->UTF8String());
    return out;
}

// Returns -1 when no item has the title. Callers require at least 2, which rules out both a
// missing item and the two fixed ones.
NSInteger itemTitled(const NSPopUpButton* popUp, std::string_view title) {
    for (NSInteger i = 0; i < popUp->numberOfItems(); ++i)
        if (popUp->itemAtIndex(i)->title()->view() == title) return i;
    return -1;
}

TEST(PanelTuning, TemperamentItemsFollowTheTwoFixedItemsInCaseInsensitiveOrder) {
    PanelSession session;
    const NSPopUpButton* popUp = session.control<NSPopUpButton>("uiTuningPopUpButton");
    ASSERT_NE(popUp, nullptr);
    const std::vector<std::string> titles = strings(popUp->itemTitles().get());
    ASSERT_GE(titles.size(), 3u);
    // The reported count leaves out the two fixed items.
    EXPECT_EQ(session.number("temperamentCount"), static_cast<double>(titles.size() - 2));
    // Starting at 3 makes titles[2] and titles[3] the first pair, so the fixed items take no part
    // in the order. Names that differ in case alone may stand either way round.
    for (size_t i = 3; i < titles.size(); ++i) {
        Ref<NSString> a = make<NSString>(titles[i - 1]);
        Ref<NSString> b = make<NSString>(titles[i]);
        EXPECT_NE(a->caseInsensitiveCompare(b.get()), NSOrderedDescending) << titles[i - 1] << " / " << titles[i];
    }
    // The two fixed items have no tool tip, every temperament has one.
    EXPECT_EQ(popUp->itemAtIndex(0)->toolTip(), nullptr);
    EXPECT_EQ(popUp->itemAtIndex(1)->toolTip(), nullptr);
    for (NSInteger i = 2; i < popUp->numberOfItems(); ++i) {
        // A missing tool tip has to end the test here, because the next line dereferences it.
        ASSERT_NE(popUp->itemAtIndex(i)->toolTip(), nullptr) << titles[static_cast<size_t>(i)];
        EXPECT_TRUE(popUp->itemAtIndex(i)->toolTip()->hasPrefix("cents = (")) << titles[static_cast<size_t>(i)];
    }
}

TEST(PanelTuning, PythagoreanToolTipListsItsCentsAgainstEqualTemperament) {
    PanelSession session;
    const NSPopUpButton* popUp = session.control<NSPopUpButton>("uiTuningPopUpButton");
    const NSInteger item = itemTitled(popUp, "Pythagorean");
    ASSERT_GE(item, 2);
    ASSERT_NE(popUp->itemAtIndex(item)->toolTip(), nullptr);
    EXPECT_EQ(popUp->itemAtIndex(item)->toolTip()->UTF8String(),
              "cents = (-5.865, 7.820, -1.955, -11.730, 1.955, -7.820, 5.865, -3.910, 9.775, 0.000, -9.775, 3.910)");
}

// The tonic is both the item to pick and the selection expected afterwards. It is picked in the
// Pythagorean cases alone; the equal-tempered ones expect the menu to stay on item 0, disabled.
struct TonicMenuCase : NamedCase {
    const char* reference;   // typed into the reference field; nullptr: 440
    bool pythagorean;
    NSInteger tonic;
    std::vector<std::string> titles;
    bool enabled;
};

class PanelTonicMenu : public ::testing::TestWithParam<TonicMenuCase> {};

TEST_P(PanelTonicMenu, TitlesShowOctaveFourFrequencies) {
    const TonicMenuCase& c = GetParam();
    PanelSession session;
    session.settle();
    if (c.reference != nullptr) {
        ASSERT_TRUE(session.control<NSTextField>("uiReferencePitchText")->userSetStringValue(c.reference));
    }
    if (c.pythagorean) {
        NSPopUpButton* tuning = session.control<NSPopUpButton>("uiTuningPopUpButton");
        const NSInteger item = itemTitled(tuning, "Pythagorean");
        ASSERT_GE(item, 2);
        // The tuning goes first because the tonic menu is expected to be disabled under equal
        // temperament.
        ASSERT_TRUE(tuning->userSelectItemAtIndex(item));
        ASSERT_TRUE(session.control<NSPopUpButton>("mTonicPopUpButton")->userSelectItemAtIndex(c.tonic));
    }
    session.settle();
    const NSPopUpButton* tonic = session.control<NSPopUpButton>("mTonicPopUpButton");
    EXPECT_EQ(strings(tonic->itemTitles().get()), c.titles);
    EXPECT_EQ(tonic->indexOfSelectedItem(), c.tonic);
    EXPECT_EQ(tonic->isEnabled(), c.enabled);
}

// A stays at the 440 Hz reference and the other notes are worked out from it. C is 440 / (27/16) =
// 260.7 Hz, and E is 81/64 of that, 330.0 Hz.
const std::vector<std::string> kPythagoreanOnC = {
    "C (260.7Hz)", "C#/Db (278.4Hz)", "D (293.3Hz)", "D#/Eb (309.0Hz)", "E (330.0Hz)",   "F (347.7Hz)",
    "F#/Gb (371.2Hz)", "G (391.1Hz)", "G#/Ab (417.7Hz)", "A (440.0Hz)", "A#/Bb (463.5Hz)", "B (495.0Hz)"};

// Takes the titles by value, so the shared list keeps its contents. Moving the tonic to D or Bb
// changes just two notes.
std::vector<std::string> replaced(std::vector<std::string> titles, size_t a, std::string ta, size_t b, std::string tb) {
    titles[a] = std::move(ta);
    titles[b] = std::move(tb);
    return titles;
}

// The row starts at the tonic, and A is still held at the reference. With D as tonic, A is the
// fifth, so D is 440 / 1.5 = 293.3 Hz and D# is 2187/2048 of that, 313.2 Hz instead of 309.0 Hz.
// With B as tonic, A is 16/9 above the B below it, so that B is 247.5 Hz and the listed one, an
// octave higher, is 495.0 Hz. Under equal temperament at 415, C is nine semitones below A: 415 /
// 2^(9/12) = 246.8 Hz.
INSTANTIATE_TEST_SUITE_P(
    Settings, PanelTonicMenu,
    ::testing::Values(
        TonicMenuCase{"EqualAt440", nullptr, false, 0,
                      {"C (261.6Hz)", "C#/Db (277.2Hz)", "D (293.7Hz)", "D#/Eb (311.1Hz)", "E (329.6Hz)",
                       "F (349.2Hz)", "F#/Gb (370.0Hz)", "G (392.0Hz)", "G#/Ab (415.3Hz)", "A (440.0Hz)",
                       "A#/Bb (466.2Hz)", "B (493.9Hz)"},
                      false},
        TonicMenuCase{"EqualAt415", "415", false, 0,
                      {"C (246.8Hz)", "C#/Db (261.4Hz)", "D (277.0Hz)", "D#/Eb (293.4Hz)", "E (310.9Hz)",
                       "F (329.4Hz)", "F#/Gb (349.0Hz)", "G (369.7Hz)", "G#/Ab (391.7Hz)", "A (415.0Hz)",
                       "A#/Bb (439.7Hz)", "B (465.8Hz)"},
                      false},
        TonicMenuCase{"PythagoreanOnC", nullptr, true, 0, kPythagoreanOnC, true},
        TonicMenuCase{"PythagoreanOnD", nullptr, true, 2,
                      replaced(kPythagoreanOnC, 3, "D#/Eb (313.2Hz)", 10, "A#/Bb (469.9Hz)"), true},
        TonicMenuCase{"PythagoreanOnBFlat", nullptr, true, 10,
                      replaced(kPythagoreanOnC, 1, "C#/Db (274.7Hz)", 8, "G#/Ab (412.0Hz)"), true},
        TonicMenuCase{"PythagoreanOnB", nullptr, true, 11,
                      {"C (264.3Hz)", "C#/Db (278.4Hz)", "D (293.3Hz)", "D#/Eb (313.2Hz)", "E (330.0Hz)",
                       "F (352.4Hz)", "F#/Gb (371.2Hz)", "G (396.4Hz)", "G#/Ab (417.7Hz)", "A (440.0Hz)",
                       "A#/Bb (469.9Hz)", "B (495.0Hz)"},
                      true}),
    [](const ::testing::TestParamInfo<TonicMenuCase>& info) { return std::string(info.param.name); });

TEST(PanelTuning, TuningWithNoLoadedRowShowsAsEqualTemperament) {
    PanelSession session;
    session.settle();
    // The value 131 lies far beyond the 31 temperaments a set can hold, so there is no row for it.
    session.automate(kTunerParam_Tuning, 31.0f + 100.0f);
    session.settle();
    // The parameter keeps its value; just the display falls back to equal temperament.
    EXPECT_EQ(session.number("tuning"), 131.0);
    const NSPopUpButton* tonic = session.control<NSPopUpButton>("mTonicPopUpButton");
    EXPECT_EQ(tonic->itemAtIndex(0)->title()->UTF8String(), "C (261.6Hz)");
    EXPECT_FALSE(tonic->isEnabled());
    EXPECT_EQ(session.text("uiIdealPitchText"), "440.0Hz");
    // The literal is split because a hex escape takes every hex digit that follows, so "\xB10"
    // would be read as one escape. The two bytes are the UTF-8 plus-minus sign.
    EXPECT_EQ(session.text("uiCentText"), "\xC2\xB1" "0");
}

}  // namespace
}  // namespace lumo::test
