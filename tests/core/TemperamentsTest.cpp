/*
 * Checks how temperament entries, a name with a list of numbers, become the tables that note
 * lookup uses. Text passes through parsed() into entries, and buildTemperaments sorts them by
 * name, rejects unusable ones and fills rows, names and tool tips in matching order. The first
 * number picks the form: zero means the others are cents offsets from equal temperament, anything
 * else makes it the divisor of a ratio row. rowForTuning finds a row by a number that starts at 1.
 */
#include "core/Temperaments.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FloatBits.h"
#include "OpenStepText.h"

namespace lumo::core {
namespace {

using lumo::test::sameBits;

// A parse failure is recorded without stopping the test, and the caller goes on with an empty
// list.
std::vector<TemperamentEntry> parsed(std::string_view text) {
    const auto raw = test::parseDictionaryOfArrays(text);
    EXPECT_TRUE(raw.has_value()) << text;
    return raw ? test::entriesFrom(*raw) : std::vector<TemperamentEntry>{};
}

TemperamentEntry entry(std::string name, std::vector<float> values) {
    return makeTemperamentEntry(std::move(name), values);
}

// The first value decides between the cents and the ratio form, so it is given apart from the
// eleven that follow.
std::vector<float> twelve(float first, float rest) {
    std::vector<float> v(12, rest);
    v[0] = first;
    return v;
}

// Tool-tip figures are deviations from equal temperament, shifted so that degree 9 reads 0. Here
// degree 9 is 1.6875, or 905.865 cents, 5.865 above its 900; degree 0 therefore shows -5.865, and
// degree 7 shows 1.955 - 5.865 = -3.910.
TEST(Temperaments, BuiltInPythagoreanRowAndToolTip) {
    const auto entries = parsed(kBuiltInTemperamentsText);
    const TemperamentSet set = buildTemperaments(entries);
    ASSERT_EQ(set.count, 1);
    EXPECT_EQ(set.rejectedCount, 0u);
    EXPECT_EQ(set.names, std::vector<std::string>{"Pythagorean"});
    const TemperamentTable want = {1.0f,         1.06787109375f, 1.125f,  1.185185194f, 1.265625f,     1.333333373f,
                                   1.423828125f, 1.5f,           1.601806641f, 1.6875f, 1.777777791f, 1.8984375f};
    for (std::size_t j = 0; j < 12; ++j) EXPECT_TRUE(sameBits(set.rows[0][j], want[j])) << "degree " << j;
    EXPECT_EQ(set.toolTips[0],
              "cents = (-5.865, 7.820, -1.955, -11.730, 1.955, -7.820, 5.865, -3.910, 9.775, 0.000, -9.775, 3.910)");
}

// Rows must move together with their names: "b" is written first but sorts second, so its last
// ratio, 19.9 / 10, is looked for in row 1.
TEST(Temperaments, SortedCaseInsensitivelyWithTitlesAsWritten) {
    const auto entries = parsed("{ b = (10,11,12,13,14,15,16,17,18,19,19.5,19.9); A = (1,1,1,1,1,1,1,1,1,1,1,1);"
                                "  c = (2,2,2,2,2,2,2,2,2,2,2,2); }");
    const TemperamentSet set = buildTemperaments(entries);
    EXPECT_EQ(set.names, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_TRUE(sameBits(set.rows[1][11], 19.9f / 10.0f));
}

// Names that differ only in case fall back to an order with capitals first, so "AB" precedes "ab"
// but not the reverse. Equal names compare as not less, which a sort requires of its comparison.
TEST(Temperaments, CaseInsensitiveOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    for (const Case& c : {Case{"A", "b", true}, Case{"b", "A", false}, Case{"abc", "ABD", true},
                          Case{"Werckmeister III", "werckmeister iv", true}, Case{"ab", "AB", false},
                          Case{"AB", "ab", true}, Case{"ab", "abc", true}, Case{"same", "same", false}})
        EXPECT_EQ(caseInsensitiveLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// Middle has eleven numbers and leaves no gap: Third takes row 1, where degree 1 is 30 / 20. Names
// and tool tips close up in the same way, so one index serves all three lists.
TEST(Temperaments, ShortEntryIsRejectedAndLaterRowsMoveUp) {
    const auto entries = parsed("{ First = (12,13,14,15,16,17,18,19,20,21,22,23); Middle = (1,2,3,4,5,6,7,8,9,10,11);"
                                "  Third = (20,30,31,32,33,34,35,36,37,38,39,39.5); }");
    const TemperamentSet set = buildTemperaments(entries);
    EXPECT_EQ(set.rejectedCount, 1u);
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.names, (std::vector<std::string>{"First", "Third"}));
    ASSERT_EQ(set.rows.size(), 2u);
    EXPECT_TRUE(sameBits(set.rows[1][1], 3.0f / 2.0f));
    EXPECT_EQ(set.toolTips.size(), 2u);
}

// Twelve is the fewest numbers accepted; longer entries pass too. Rows of ones are valid, so only
// the length decides here.
TEST(Temperaments, RejectionEdgeIsTwelveElements) {
    for (std::size_t n : {0u, 1u, 11u, 12u, 13u, 40u}) {
        std::vector<float> values(n, 1.0f);
        const TemperamentEntry e = makeTemperamentEntry("X", values);
        const TemperamentSet set = buildTemperaments(std::span(&e, 1));
        EXPECT_EQ(set.count, n >= 12 ? 1 : 0) << n;
        EXPECT_EQ(set.rejectedCount, n >= 12 ? 0u : 1u) << n;
    }
}

// The added 0 would make a ratio of 0 and get the row rejected if it were read.
TEST(Temperaments, ThirteenthElementIsIgnored) {
    std::vector<float> values = {264, 297, 300, 313, 330, 352, 372, 396, 418, 440, 469, 495};
    const TemperamentTable base = temperamentRow(entry("X", values));
    values.push_back(0.0f);
    const TemperamentSet set = buildTemperaments(std::vector{entry("X", values)});
    ASSERT_EQ(set.count, 1);
    EXPECT_EQ(set.rows[0], base);
    EXPECT_TRUE(sameBits(set.rows[0][1], 1.125f));  // 297 / 264
}

// Frequencies in hertz work as ratios because only the quotient by the first one counts; the tonic
// becomes exactly 1.
TEST(Temperaments, RatioFormDividesByTheFirstElement) {
    const std::vector<float> hertz = {261.63f, 277.18f, 293.66f, 311.13f, 329.63f, 349.23f,
                                      369.99f, 392.0f,  415.3f,  440.0f,  466.16f, 493.88f};
    const TemperamentTable row = temperamentRow(entry("Hz", hertz));
    EXPECT_EQ(row[0], 1.0f);
    for (std::size_t j = 1; j < 12; ++j) EXPECT_TRUE(sameBits(row[j], hertz[j] / 261.63f)) << j;
}

// Each number is added to its degree's equal-tempered cents, so -10 on degree 1 gives 100 - 10 =
// 90 cents.
TEST(Temperaments, CentsFormOffsetsFromEqualTemperament) {
    const TemperamentTable row = temperamentRow(entry("C", {0, -10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(row[1], 1.053361, 1e-6);  // 2^(90/1200)
    EXPECT_EQ(row[0], 1.0f);
    // A leading -0 marks the cents form too.
    EXPECT_EQ(temperamentRow(entry("N", twelve(-0.0f, 0.0f))), equalTemperamentReference());
}

// The expected ratios are computed in double and narrowed once at the end; bitwise equality
// depends on that single rounding.
TEST(Temperaments, TwelveZerosAreEqualTemperament) {
    const TemperamentSet set = buildTemperaments(std::vector{entry("ET", twelve(0.0f, 0.0f))});
    ASSERT_EQ(set.count, 1);
    for (std::size_t j = 0; j < 12; ++j)
        EXPECT_TRUE(sameBits(set.rows[0][j], static_cast<float>(std::pow(2.0, j / 12.0)))) << j;
    EXPECT_EQ(set.toolTips[0],
              "cents = (0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000)");
}

// An empty dictionary is valid text and gives an empty set, with nothing counted as rejected.
TEST(Temperaments, EmptyDictionary) {
    const auto entries = parsed("{}");
    const TemperamentSet set = buildTemperaments(entries);
    EXPECT_EQ(set.count, 0);
    EXPECT_TRUE(set.rows.empty());
    EXPECT_TRUE(set.names.empty());
    EXPECT_TRUE(set.toolTips.empty());
    EXPECT_EQ(set.rejectedCount, 0u);
}

// The word is read as 0, and a leading 0 means cents, so the remaining zeros give equal
// temperament.
TEST(Temperaments, NonNumberFirstElementSelectsCentsForm) {
    const auto entries = parsed("{ X = (abc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(buildTemperaments(entries).rows[0], equalTemperamentReference());
}

// A row whose ratios are not all finite and positive is no temperament: it is
// rejected as a short entry is, and nothing traps on the way.
TEST(Temperaments, RowsWithRatiosThatAreNoFrequencyAreRejected) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Both forms appear. In ratio form, 3.0e38 over the tiny 1.0e-45 overflows to infinity and 2
    // over -1 is negative; in cents form, 1.0e38 overflows and -1.0e38 shrinks to 0.
    const std::vector<std::vector<float>> cases = {
        twelve(nan, 1.0f),  twelve(inf, 1.0f),     twelve(1.0f, inf),    twelve(0.0f, 1.0e38f),
        twelve(0.0f, -inf), twelve(0.0f, nan),     twelve(-1.0f, 2.0f),  twelve(1.0e-45f, 3.0e38f),
        twelve(1.0f, 0.0f), twelve(0.0f, -1.0e38f)};
    for (const auto& values : cases) {
        // The valid entry Y goes in beside each bad one, to show that a rejection leaves its
        // neighbours in place.
        const TemperamentSet set = buildTemperaments(std::vector{entry("X", values), entry("Y", twelve(1.0f, 1.5f))});
        EXPECT_EQ(set.count, 1);
        EXPECT_EQ(set.rejectedCount, 1u);
        EXPECT_EQ(set.names, std::vector<std::string>{"Y"});
    }
    // The edges: the tonic itself and the float below the octave are degrees of it.
    EXPECT_EQ(buildTemperaments(std::vector{entry("X", twelve(1.0f, 1.0f))}).count, 1);
    EXPECT_EQ(buildTemperaments(std::vector{entry("X", twelve(1.0f, 1.99999988f))}).count, 1);
    // NaN as first element counts as non-zero: the ratio form divides by it.
    EXPECT_TRUE(std::isnan(temperamentRow(entry("X", twelve(nan, 1.0f)))[1]));
    // Cents far beyond the float range give an infinite ratio.
    EXPECT_EQ(temperamentRow(entry("X", twelve(0.0f, 1.0e38f)))[1], inf);
}

// Degrees outside the octave above the tonic name notes an octave off; the
// panel's rules give words and "nan" as 0, so in the cents form they are the
// equal-tempered degree and the row stays.
TEST(Temperaments, RowsLeavingTheOctaveAreRejected) {
    // A degree must lie at or above the tonic and below the octave. In cents form, -150 on degree
    // 1 gives 100 - 150 = -50, under the tonic, and 100 on degree 11 gives 1100 + 100 = 1200, the
    // octave itself.
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"{ X = (0, -150, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }", false},   // degree 1 below the tonic
        {"{ X = (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100); }", false},    // degree 11 on the octave
        {"{ X = (264, 132, 330, 352, 396, 440, 495, 264, 264, 264, 264, 264); }", false},  // half the tonic
        {"{ X = (264, 297, 330, 352, 396, 440, 495, 528, 297, 330, 352, 396); }", false},  // 528 is the octave
        {"{ X = (1, 1.1, word, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.85, 1.9); }", false},  // a word as ratio 0
        {"{ X = (1, 1.1, nan, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.85, 1.9); }", false},
        {"{ X = (0, -10, -20, -5, 0, 3, -7, 1, 2, -3, 4, -2); }", true},  // negative cents within their degree
        {"{ X = (0, word, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }", true},       // as 0 cents: equal temperament
        {"{ X = (1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.85, 1.9, 1.95, 7, 9); }", true},  // past 12 ignored
    };
    for (const Case& c : cases) {
        const TemperamentSet set = buildTemperaments(parsed(c.text));
        EXPECT_EQ(set.count, c.taken ? 1 : 0) << c.text;
        EXPECT_EQ(set.rejectedCount, c.taken ? 0u : 1u) << c.text;
    }
}

// The limit counts bytes and is inclusive: a name of exactly that length stays, and one byte more
// rejects the entry.
TEST(Temperaments, NamesLongerThanTheMostAreRejected) {
    const std::string longest(kTemperamentNameMostBytes, 'x');
    const TemperamentSet set = buildTemperaments(
        std::vector{entry(longest, twelve(1.0f, 1.5f)), entry(longest + "y", twelve(1.0f, 1.5f))});
    EXPECT_EQ(set.names, std::vector<std::string>{longest});
    EXPECT_EQ(set.rejectedCount, 1u);
}

TEST(Temperaments, NoMoreRowsThanTheMostAreRead) {
    std::vector<TemperamentEntry> entries;
    // Numbering from 100 keeps three digits throughout, so the alphabetical order is also the
    // numeric one.
    for (int i = 0; i < 40; ++i) entries.push_back(entry("T" + std::to_string(100 + i), twelve(1.0f, 1.5f)));
    entries.insert(entries.begin() + 3, entry("Short", {1.0f, 2.0f}));
    // The 41 entries split into 31 rows, 1 rejected and 9 dropped. The short entry uses up no
    // place, so the rows run from T100 to T130.
    const TemperamentSet set = buildTemperaments(entries, 31);
    EXPECT_EQ(set.count, 31);
    EXPECT_EQ(set.rejectedCount, 1u);
    EXPECT_EQ(set.droppedCount, 9u);
    EXPECT_EQ(set.names.back(), "T130");
    // The first 32 entries include the short one, which leaves exactly 31 usable and nothing to
    // drop.
    EXPECT_EQ(buildTemperaments(std::span(entries).first(32), 31).droppedCount, 0u);
}

// Tuning 0 has no row, and tuning k points at rows[k - 1] inside the caller's own vector, so the
// pointer lasts only as long as that vector. INT32_MIN is tried because subtracting 1 before the
// range check would overflow.
TEST(Temperaments, RowLookupNeverLeavesTheTable) {
    const std::vector<TemperamentTable> rows(3, equalTemperamentReference());
    EXPECT_EQ(rowForTuning(0, rows), nullptr);
    EXPECT_EQ(rowForTuning(1, rows), &rows[0]);
    EXPECT_EQ(rowForTuning(3, rows), &rows[2]);
    EXPECT_EQ(rowForTuning(4, rows), nullptr);
    EXPECT_EQ(rowForTuning(-1, rows), nullptr);
    EXPECT_EQ(rowForTuning(INT32_MIN, rows), nullptr);
    EXPECT_EQ(rowForTuning(INT32_MAX, rows), nullptr);
    EXPECT_EQ(rowForTuning(1, {}), nullptr);
}

// Degree j is 2^(j/12): degree 9 is 2^0.75, and degree 7, the fifth, is 1.498307, slightly under
// 3/2.
TEST(Temperaments, EqualTemperamentReference) {
    const TemperamentTable& et = equalTemperamentReference();
    EXPECT_EQ(et[0], 1.0f);
    EXPECT_TRUE(sameBits(et[9], static_cast<float>(std::pow(2.0, 0.75))));
    EXPECT_NEAR(et[7], 1.498307, 1e-6);
}

}  // namespace
}  // namespace lumo::core
