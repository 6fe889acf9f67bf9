/*
 * Checks the texts built for the tonic menu, the transpose label and signed numbers, and the two
 * pitch name tables. The menu tests fill a TunerSettings, pass it with the built-in temperament
 * rows to tonicMenu, and compare the result with worked figures. Here tuning 1 reads rows[0],
 * while tuning 0 or a number without a row gives equal temperament and a disabled menu. The other
 * tests turn a number straight into a text, and no state carries over between tests.
 */
#include "core/Labels.h"
#include "NamedCase.h"
#include "TextCase.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OpenStepText.h"

namespace lumo::core {
namespace {

using Titles = std::array<std::string, 12>;

// Titles for tonic C, indexed by semitones above C. A stays at 440 and the tonic is derived from
// it: A is 27/16 of C, so C is 440 / 1.6875 = 260.7 Hz.
const Titles kPythagoreanOnC = {"C (260.7Hz)",     "C#/Db (278.4Hz)", "D (293.3Hz)", "D#/Eb (309.0Hz)",
                                "E (330.0Hz)",     "F (347.7Hz)",     "F#/Gb (371.2Hz)", "G (391.1Hz)",
                                "G#/Ab (417.7Hz)", "A (440.0Hz)",     "A#/Bb (463.5Hz)", "B (495.0Hz)"};

// Takes the table by value, so the shared constant stays unchanged and a case names just the notes
// that move. Indices are not checked and must lie in 0 to 11.
Titles replaced(Titles titles, std::initializer_list<std::pair<int, const char*>> changes) {
    for (const auto& [index, title] : changes) titles[static_cast<std::size_t>(index)] = title;
    return titles;
}

struct MenuCase : lumo::test::NamedCase {
    float reference;
    int32_t tuning;
    int32_t tonic;
    Titles titles;
    bool enabled;
};
class TonicMenuTitles : public ::testing::TestWithParam<MenuCase> {};

TEST_P(TonicMenuTitles, WorkedTable) {
    const MenuCase& c = GetParam();
    const auto rows = test::builtInRows();
    TunerSettings s;
    s.referencePitchHz = c.reference;
    s.tuning = c.tuning;
    s.tonic = c.tonic;
    const TonicMenu menu = tonicMenu(s, rows);
    EXPECT_EQ(menu.titles, c.titles);
    EXPECT_EQ(menu.enabled, c.enabled);
    EXPECT_EQ(menu.selectedItem, c.tonic);
    // A always reads the reference pitch itself.
    EXPECT_EQ(menu.frequenciesHz[9], c.reference);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedFigures, TonicMenuTitles,
    ::testing::Values(
        MenuCase{"Equal440", 440.0f, 0, 0,
                 {"C (261.6Hz)", "C#/Db (277.2Hz)", "D (293.7Hz)", "D#/Eb (311.1Hz)", "E (329.6Hz)", "F (349.2Hz)",
                  "F#/Gb (370.0Hz)", "G (392.0Hz)", "G#/Ab (415.3Hz)", "A (440.0Hz)", "A#/Bb (466.2Hz)",
                  "B (493.9Hz)"},
                 false},
        MenuCase{"Equal415", 415.0f, 0, 4,
                 {"C (246.8Hz)", "C#/Db (261.4Hz)", "D (277.0Hz)", "D#/Eb (293.4Hz)", "E (310.9Hz)", "F (329.4Hz)",
                  "F#/Gb (349.0Hz)", "G (369.7Hz)", "G#/Ab (391.7Hz)", "A (415.0Hz)", "A#/Bb (439.7Hz)",
                  "B (465.8Hz)"},
                 false},
        MenuCase{"PythagoreanC", 440.0f, 1, 0, kPythagoreanOnC, true},
        MenuCase{"PythagoreanD", 440.0f, 1, 2, replaced(kPythagoreanOnC, {{3, "D#/Eb (313.2Hz)"}, {10, "A#/Bb (469.9Hz)"}}),
                 true},
        MenuCase{"PythagoreanBb", 440.0f, 1, 10,
                 replaced(kPythagoreanOnC, {{1, "C#/Db (274.7Hz)"}, {8, "G#/Ab (412.0Hz)"}}), true},
        MenuCase{"PythagoreanB", 440.0f, 1, 11,
                 {"C (264.3Hz)", "C#/Db (278.4Hz)", "D (293.3Hz)", "D#/Eb (313.2Hz)", "E (330.0Hz)", "F (352.4Hz)",
                  "F#/Gb (371.2Hz)", "G (396.4Hz)", "G#/Ab (417.7Hz)", "A (440.0Hz)", "A#/Bb (469.9Hz)",
                  "B (495.0Hz)"},
                 true}),
    lumo::test::CaseName());

TEST(TonicMenuTitles, TonicItemReadsReferenceOverRatioUpToA) {
    const auto rows = test::builtInRows();
    for (int32_t tonic = 0; tonic < 12; ++tonic) {
        TunerSettings s;
        s.tuning = 1;
        s.tonic = tonic;
        const TonicMenu menu = tonicMenu(s, rows);
        const auto& t = rows[0];
        // The index counts semitones from the tonic up to A; adding 12 keeps it from going
        // negative for tonics above A. Tonic 0 gives 9. Tonic 10 gives 11, so 440 / 1.8984 = 231.8
        // Hz, which the next step doubles to 463.5.
        float want = 440.0f / t[static_cast<std::size_t>((9 - tonic + 12) % 12)];
        if (tonic > 9) want = want + want;  // the tonic above A lies in octave 4 above the one below A
        EXPECT_NEAR(menu.frequenciesHz[static_cast<std::size_t>(tonic)], want, 1e-3) << tonic;
    }
}

TEST(TonicMenuTitles, TuningWithoutARowListsEqualTemperamentDisabled) {
    const auto rows = test::builtInRows();
    TunerSettings equal;
    const TonicMenu reference = tonicMenu(equal, rows);
    for (int32_t tuning : {2, 31, -5, INT32_MAX}) {
        TunerSettings s;
        s.tuning = tuning;
        // The tonic has no effect on the titles here, yet it is still reported as the selected
        // item.
        s.tonic = 5;
        const TonicMenu menu = tonicMenu(s, rows);
        EXPECT_EQ(menu.titles, reference.titles) << tuning;
        EXPECT_FALSE(menu.enabled) << tuning;
        EXPECT_EQ(menu.selectedItem, 5);
    }
}

TEST(TonicMenuTitles, TonicOutsideTheOctaveSelectsItsPitchClass) {
    const auto rows = test::builtInRows();
    TunerSettings s;
    s.tuning = 1;
    // 14 - 12 = 2, so titles and selection must match those of tonic 2.
    s.tonic = 14;
    TunerSettings d = s;
    d.tonic = 2;
    EXPECT_EQ(tonicMenu(s, rows).titles, tonicMenu(d, rows).titles);
    EXPECT_EQ(tonicMenu(s, rows).selectedItem, 2);
}

struct LabelCase {
    int32_t transpose;
    const char* label;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << "transpose " << c.transpose; }
class TransposeLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TransposeLabel, Text) { EXPECT_EQ(transposeLabel(GetParam().transpose), GetParam().label); }

// The note is the transpose reduced modulo 12 to 0 to 11, while the bracket keeps the signed
// number: -2 becomes 10, A#/Bb.
INSTANTIATE_TEST_SUITE_P(WorkedFigures, TransposeLabel,
                         ::testing::Values(LabelCase{-11, "C = C#/Db (-11)"}, LabelCase{-2, "C = A#/Bb (-2)"},
                                           LabelCase{0, ""}, LabelCase{3, "C = D#/Eb (+3)"},
                                           LabelCase{11, "C = B (+11)"}, LabelCase{-1, "C = B (-1)"},
                                           LabelCase{1, "C = C#/Db (+1)"}));

// Whole octaves still get a label, so the empty text depends on the number being 0, not on the
// pitch class. INT32_MIN leaves -8 after division by 12, which becomes 4, E; INT32_MAX leaves 7,
// G.
INSTANTIATE_TEST_SUITE_P(BeyondAnOctave, TransposeLabel,
                         ::testing::Values(LabelCase{12, "C = C (+12)"}, LabelCase{-12, "C = C (-12)"},
                                           LabelCase{14, "C = D (+14)"}, LabelCase{-13, "C = B (-13)"},
                                           LabelCase{INT32_MIN, "C = E (-2147483648)"},
                                           LabelCase{INT32_MAX, "C = G (+2147483647)"}));

using ValueCase = lumo::test::TextCase<int32_t>;
class PlusMinusValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PlusMinusValue, Text) { EXPECT_EQ(signedIntegerText(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(WorkedFigures, PlusMinusValue,
                         ::testing::Values(ValueCase{5, "+5"}, ValueCase{0, "\u00B10"}, ValueCase{-12, "-12"},
                                           ValueCase{-100, "-100"}, ValueCase{49, "+49"},
                                           ValueCase{INT32_MIN, "-2147483648"}, ValueCase{INT32_MAX, "+2147483647"}));

// -4 needs its sign written separately, because -4 / 10 is 0 in integers and would lose the minus.
TEST(PlusMinusTenths, OneDecimalAfterTheSign) {
    const ValueCase rows[] = {{196, "+19.6"}, {0, "\u00B10.0"}, {-4, "-0.4"},  {9, "+0.9"},
                              {-500, "-50.0"}, {47, "+4.7"},     {INT32_MIN, "-214748364.8"}};
    for (const ValueCase& r : rows) EXPECT_EQ(signedTenthsText(r.value), r.text) << r.value;
}

TEST(PlusMinusValue, ZeroTextIsTheCachedString) {
    // The literal is split because a \x escape takes in all hex digits that follow, so an unsplit
    // 0 would become part of the second byte.
    EXPECT_EQ(kPlusMinusZeroText, "\xC2\xB1" "0");
    EXPECT_EQ(signedIntegerText(0), kPlusMinusZeroText);
}

TEST(PitchNames, TablesAgreeExceptOnC) {
    EXPECT_STREQ(gPitchNameTable[0], "C");
    EXPECT_STREQ(gTransposeNameTable[0], "");
    // Starts at 1 because the transpose table has an empty text for C. EXPECT_STREQ compares
    // characters, not pointers, so the tables may hold separate copies.
    for (std::size_t i = 1; i < 12; ++i) EXPECT_STREQ(gPitchNameTable[i], gTransposeNameTable[i]) << i;
    EXPECT_STREQ(gPitchNameTable[10], "A#/Bb");
}

}  // namespace
}  // namespace lumo::core
