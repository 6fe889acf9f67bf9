// Scala scale and keyboard-map files: what they say, and how each malformed one
// is refused ("FILE:LINE: what is wrong").
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FloatBits.h"
#include "core/KeyboardMap.h"
#include "core/ScalaScale.h"

namespace lumo::core {
namespace {

using lumo::test::sameBits;

TEST(ScalaScale, ReadsCentsRatiosIntegersCommentsAndDescriptions) {
    // The stored ratios begin with an implied 1/1, so the first five pitches fill ratios[1] to
    // ratios[5] and the sixth becomes periodRatio. The degree count is still 6: the 1/1 and five
    // pitches. Lines starting with "!" are skipped both before the description and between the
    // count and the pitches, and the description loses its leading blanks and carriage return.
    const Scale s = parseScale(
        "! pelog.scl\r\n"
        "!\r\n"
        "  A test scale: all the pitch forms\r\n"
        " 6\r\n"
        "! degrees\r\n"
        "100.0\r\n"
        "\t-50.5 a flat degree, text after the value is a name\r\n"
        "3/2\r\n"
        "+700.\r\n"
        "5 /4 the ratio is the first word: 5\r\n"
        "2\r\n",
        "pelog.scl");
    EXPECT_EQ(s.description, "A test scale: all the pitch forms");
    ASSERT_EQ(s.degreeCount(), 6u);
    EXPECT_TRUE(sameBits(s.ratios[0], 1.0f));
    EXPECT_TRUE(sameBits(s.ratios[1], static_cast<float>(std::pow(2.0, 100.0 / 1200.0))));
    // Cents become 2^(cents/1200), worked out in double and rounded to float once; comparing bits
    // would show a result that was rounded differently. A degree below 1/1 is accepted here
    // because it is not the last pitch.
    EXPECT_TRUE(sameBits(s.ratios[2], static_cast<float>(std::pow(2.0, -50.5 / 1200.0))));
    EXPECT_TRUE(sameBits(s.ratios[3], 1.5f));
    EXPECT_TRUE(sameBits(s.ratios[4], static_cast<float>(std::pow(2.0, 700.0 / 1200.0))));
    // The blank ends the first word, so "5 /4" is read as the whole number 5 and not as 1.25.
    EXPECT_TRUE(sameBits(s.ratios[5], 5.0f));
    EXPECT_EQ(s.periodRatio, 2.0);
    EXPECT_FALSE(s.isTwelveToneOctave());
}

TEST(ScalaScale, EmptyDescriptionAndOnePitchAreAScale) {
    // The first empty line is the description itself, and empty lines after the last pitch are
    // ignored. The single pitch of 1200.0 cents is the period, 2^(1200/1200) = 2, which leaves the
    // implied 1/1 as the one degree.
    const Scale s = parseScale("\n1\n1200.0\n\n\n", "one.scl");
    EXPECT_EQ(s.description, "");
    EXPECT_EQ(s.degreeCount(), 1u);
    EXPECT_EQ(s.periodRatio, 2.0);
}

TEST(ScalaScale, BigRatiosKeepTheirDigits) {
    // Both terms are larger than 2^32 (4294967296), so a parser that held them in 32-bit integers
    // would get another ratio.
    const Scale s = parseScale("x\n2\n10449067265/10000000000\n2/1\n", "big.scl");
    EXPECT_TRUE(sameBits(s.ratios[1], 1.0449067265f));
}

// One malformed text and the exact message expected for it; the suites of both parsers use it as
// their parameter.
struct Refusal {
    const char* text;
    const char* message;  // the whole line the user reads
};
// GoogleTest finds this overload through the namespace of Refusal, so it must stay in the same
// namespace as the struct. Without it a failing case would be listed as raw bytes instead of its
// message.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.message; }

// The line a parser refuses `text` with, or "accepted".
template <typename Parse>
std::string refusalOf(Parse parse, const char* text, const char* fileName) {
    // Only ScalaError counts as a refusal; an exception of another type passes through and fails
    // the test.
    try {
        parse(text, fileName);
    } catch (const ScalaError& e) {
        return e.message;
    }
    // No expected message equals this word, so a malformed text that parses shows up as a plain
    // string mismatch.
    return "accepted";
}

// Each parser has its own fixture because a table of values is bound to the suite it names.
class ScalaScaleRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ScalaScaleRefusal, NamesFileLineAndFault) {
    EXPECT_EQ(refusalOf(parseScale, GetParam().text, "bad.scl"), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, ScalaScaleRefusal,
    ::testing::Values(
        Refusal{"", "bad.scl:1: no description line"},
        Refusal{"! only a comment\n", "bad.scl:1: no description line"},
        Refusal{"desc\n", "bad.scl:1: no line with the number of pitches"},
        Refusal{"desc\ntwelve\n", "bad.scl:2: the number of pitches must be a whole number, not \"twelve\""},
        Refusal{"desc\n-3\n", "bad.scl:2: the number of pitches must be a whole number, not \"-3\""},
        Refusal{"desc\n0\n", "bad.scl:2: a scale needs at least one pitch"},
        Refusal{"desc\n2\n! c\n100.0\n", "bad.scl:4: 2 pitches expected, 1 found"},
        Refusal{"desc\n2\n\n2/1\n", "bad.scl:3: empty line where a pitch was expected"},
        Refusal{"desc\n1\n-3/2\n", "bad.scl:3: a ratio must be positive: \"-3/2\""},
        Refusal{"desc\n1\n0/2\n", "bad.scl:3: a ratio must be positive: \"0/2\""},
        Refusal{"desc\n1\n3/0\n", "bad.scl:3: a ratio must be positive: \"3/0\""},
        Refusal{"desc\n1\n3/2/1\n", "bad.scl:3: \"3/2/1\" is neither cents (with a period) nor a ratio"},
        Refusal{"desc\n1\n1e3\n", "bad.scl:3: \"1e3\" is neither cents (with a period) nor a ratio"},
        Refusal{"desc\n1\n12.5.1\n", "bad.scl:3: \"12.5.1\" is not a number of cents"},
        Refusal{"desc\n1\n.\n", "bad.scl:3: \".\" is not a number of cents"},
        Refusal{"desc\n1\n1,5\n", "bad.scl:3: \"1,5\" is neither cents (with a period) nor a ratio"},
        Refusal{"desc\n2\n100.0\n-100.0\n", "bad.scl:4: the last pitch is the period and must lie above 1/1"},
        Refusal{"desc\n1\n1/1\n", "bad.scl:3: the last pitch is the period and must lie above 1/1"},
        Refusal{"desc\n1\n99999999999999999999.0\n", "bad.scl:3: the pitch is out of range"},
        Refusal{"desc\n1\n2/1\n3/1\n", "bad.scl:4: more pitches than the count 1"}));

TEST(KeyboardMap, ReadsEveryFieldAndUnmappedKeys) {
    // The values come in a fixed order: map size, first, last, middle and reference key, reference
    // frequency, octave degree, then one entry per key of the map. The reference key must play a
    // degree: 69 - 60 = 9, and entry 9, counted from 0, is 5. Both "x" and "X" become -1.
    const KeyboardMap m = parseKeyboardMap(
        "! white keys\n"
        "12\n0\n127\n60\n69\n415.0\n7\n"
        "! mapping\n"
        "0\nx\n1\nX\n2\n3\nx\n4\nx\n5\n",
        "white.kbm");
    EXPECT_EQ(m.mapSize, 12);
    EXPECT_EQ(m.firstKey, 0);
    EXPECT_EQ(m.lastKey, 127);
    EXPECT_EQ(m.middleKey, 60);
    EXPECT_EQ(m.referenceKey, 69);
    EXPECT_TRUE(sameBits(m.referenceHz, 415.0f));
    EXPECT_EQ(m.octaveDegree, 7);
    EXPECT_TRUE(m.bounded);
    // The two missing entries at the end are unmapped keys.
    EXPECT_EQ(m.mapping, (std::vector<int32_t>{0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, -1}));
}

TEST(KeyboardMap, LinearMapHasNoEntries) {
    // A map size of 0 means that no entries follow. The octave degree of 0 is accepted here,
    // although a map with entries is refused for it.
    const KeyboardMap m = parseKeyboardMap("0\n21\n108\n69\n69\n440\n0\n", "linear.kbm");
    EXPECT_EQ(m.mapSize, 0);
    EXPECT_EQ(m.firstKey, 21);
    EXPECT_EQ(m.lastKey, 108);
    EXPECT_TRUE(m.mapping.empty());
}

class KeyboardMapRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(KeyboardMapRefusal, NamesFileLineAndFault) {
    EXPECT_EQ(refusalOf(parseKeyboardMap, GetParam().text, "bad.kbm"), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, KeyboardMapRefusal,
    ::testing::Values(
        Refusal{"", "bad.kbm:1: the map ends before its map size"},
        Refusal{"twelve\n", "bad.kbm:1: the map size must be a whole number from 0 to 4096, not \"twelve\""},
        Refusal{"0\n0\n127\n60\n69\n", "bad.kbm:5: the map ends before its reference frequency"},
        Refusal{"0\n0\n128\n", "bad.kbm:3: the last key must be a key from 0 to 127, not \"128\""},
        Refusal{"0\n-1\n", "bad.kbm:2: the first key must be a key from 0 to 127, not \"-1\""},
        Refusal{"0\n100\n99\n", "bad.kbm:3: the first key lies above the last key"},
        Refusal{"0\n0\n127\n60\n69\nA440\n0\n",
                "bad.kbm:6: the reference frequency must be a positive number of hertz, not \"A440\""},
        Refusal{"0\n0\n127\n60\n69\n-440.0\n0\n",
                "bad.kbm:6: the reference frequency must be a positive number of hertz, not \"-440.0\""},
        Refusal{"0\n0\n127\n60\n69\n0\n0\n",
                "bad.kbm:6: the reference frequency must be a positive number of hertz, not \"0\""},
        Refusal{"1\n0\n127\n60\n69\n440\n0\n0\n", "bad.kbm:7: a formal octave degree of 0 repeats the same pitches"},
        Refusal{"2\n0\n127\n60\n69\n440\n12\n0\ny\n",
                "bad.kbm:9: a mapping entry must be a scale degree or \"x\", not \"y\""},
        Refusal{"1\n0\n127\n60\n69\n440\n12\n0\n1\n", "bad.kbm:9: more mapping entries than the map size 1"},
        Refusal{"2\n0\n127\n60\n69\n440\n12\n0\nx\n",
                "bad.kbm:5: the reference key 69 plays no degree (\"x\")"}));

}  // namespace
}  // namespace lumo::core
