// Reading the Temperaments text: whatever it holds, the panel gets rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "NamedCase.h"
#include "PanelTemperaments.h"

namespace {

// Parses property-list text into a dictionary and turns that into a TemperamentSet of names, float
// rows and tool tips. Most tests pass their text through fromText, then hand the dictionary to
// temperamentSetFromDictionary and compare the set. Bad entries are skipped and reported in the
// log, so the tests that read log lines create their Log::Capture before the set is built. One
// test starts from the built-in dictionary instead, and another passes null pointers.
Ref<NSDictionary> fromText(const char* text) {
    return temperamentDictionaryFromText(make<NSString>(std::string(text)).get());
}

struct TextCase : lumo::test::NamedCase {
    const char* text;
    bool isDictionary;
};

class TemperamentText : public ::testing::TestWithParam<TextCase> {};

// A Ref converts to true when it holds an object. Text that parses to an array or a string is
// refused just like text that does not parse, while "{}" is a real dictionary without entries and
// is taken.
TEST_P(TemperamentText, OnlyADictionaryIsTaken) {
    EXPECT_EQ(static_cast<bool>(fromText(GetParam().text)), GetParam().isDictionary);
}

INSTANTIATE_TEST_SUITE_P(Texts, TemperamentText,
                         ::testing::Values(TextCase{"Empty", "", false}, TextCase{"Garbage", "{ a = (1, 2", false},
                                           TextCase{"TopLevelArray", "(1, 2, 3)", false},
                                           TextCase{"TopLevelString", "Pythagorean", false},
                                           TextCase{"EmptyDictionary", "{}", true},
                                           TextCase{"Dictionary", "{ a = (1); }", true}),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(PanelTemperaments, BuiltInTextIsPythagorean) {
    Log::Capture log;
    const lumo::core::TemperamentSet set = temperamentSetFromDictionary(builtInTemperamentDictionary().get());
    ASSERT_EQ(set.count, 1);
    EXPECT_EQ(set.names, (std::vector<std::string>{"Pythagorean"}));
    // Ratios to C, built from fifths and octaves: C# is 2187/2048, E is 81/64, G is 3/2 and A is
    // 27/16.
    const float expected[12] = {1.0f,        1.06787109375f, 1.125f, 1.185185194f, 1.265625f,    1.333333373f,
                                1.423828125f, 1.5f,          1.601806641f, 1.6875f, 1.777777791f, 1.8984375f};
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(std::memcmp(&set.rows[0][j], &expected[j], sizeof(float)), 0) << j << ": " << set.rows[0][j];
    // The cents are measured from A, not from C. C to A is 27/16, or 905.865 cents against 900 in
    // equal temperament, so C shows -5.865 and A, the tenth value, shows 0.000.
    EXPECT_EQ(set.toolTips[0],
              "cents = (-5.865, 7.820, -1.955, -11.730, 1.955, -7.820, 5.865, -3.910, 9.775, 0.000, -9.775, 3.910)");
    EXPECT_TRUE(log.lines().empty());
}

TEST(PanelTemperaments, ShortEntriesAreLoggedOnceEachAndSkipped) {
    Log::Capture log;
    // B has eleven values and d is a string, so both are skipped with one log line each. The
    // thirteenth value of a is ignored without a log line. The names come out sorted, not in the
    // order of the text.
    Ref<NSDictionary> d = fromText(
        "{ c = (0,0,0,0,0,0,0,0,0,0,0,0);"
        "  B = (1,2,3,4,5,6,7,8,9,10,11);"
        "  a = (264, 297, 330, 352, 396, 440, 495, 500, 510, 515, 520, 525, 999);"
        "  d = oops; }");
    ASSERT_TRUE(d);
    const lumo::core::TemperamentSet set = temperamentSetFromDictionary(d.get());
    EXPECT_EQ(set.names, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"*** Invalid Temperament Pitch Table. ***",
                                                   "*** Invalid Temperament Pitch Table. ***"}));
    // A non-zero first number selects frequencies, which are divided by that number: 297 / 264 =
    // 1.125, exact in float.
    EXPECT_EQ(set.rows[0][1], 297.0f / 264.0f);
}

TEST(PanelTemperaments, ElementsOfOtherKindsCountAsZero) {
    Log::Capture log;
    // A first element that is not a number selects the cents form.
    Ref<NSDictionary> d = fromText("{ odd = ((1), {x = 1;}, <00>, 0, 0, 0, 0, 0, 0, 0, 0, 0); }");
    ASSERT_TRUE(d);
    const lumo::core::TemperamentSet set = temperamentSetFromDictionary(d.get());
    ASSERT_EQ(set.count, 1);
    // The nested array, dictionary and data all read as 0 cents, which leaves the plain semitone
    // at index 1.
    EXPECT_EQ(set.rows[0][1], static_cast<float>(std::pow(2.0, 1.0 / 12.0)));
    EXPECT_TRUE(log.lines().empty());
}

TEST(PanelTemperaments, MissingBundleGivesNoDictionary) {
    EXPECT_FALSE(temperamentDictionaryOfBundle(nullptr));
    EXPECT_FALSE(temperamentDictionaryFromText(nullptr));
}

}  // namespace

namespace {

// A tampered resource: a ratio beyond the float range, and more entries than a
// Tuning value can select (one log line for those, however many).
TEST(PanelTemperaments, NoFrequencyRowsAreInvalidAndTheCountStopsAtTheTuningMaximum) {
    // 1e39 exceeds the largest float, about 3.4e38, so A is dropped. It would sort before the T
    // names, yet it takes up none of the 31 places.
    std::string text = "{ A = (1, 1e39, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);";
    // Four-digit numbers make the sorted order match the counting order, so the last name kept is
    // T1030.
    for (int i = 0; i < 200; ++i) text += " T" + std::to_string(1000 + i) + " = (0,0,0,0,0,0,0,0,0,0,0,0);";
    text += " }";
    Log::Capture log;
    const lumo::core::TemperamentSet set = temperamentSetFromDictionary(fromText(text.c_str()).get());
    EXPECT_EQ(set.count, 31);
    EXPECT_EQ(set.names.front(), "T1000");
    EXPECT_EQ(set.names.back(), "T1030");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"*** Invalid Temperament Pitch Table. ***",
                                                   "*** Too many temperaments: only the first 31 are loaded. ***"}));
}

}  // namespace
