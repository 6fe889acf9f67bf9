/*
 * Checks how NSString turns text into float, double and int32_t. Tables pair a text with the value
 * it must give, and parameterized tests run each row through the matching conversion. Floats and
 * doubles are compared by their bits, so a neighbouring value or a lost zero sign fails where a
 * tolerance would hide it. The tables also fix the shared reading rules: leading space is skipped,
 * the longest numeric prefix counts, and text with no number gives zero.
 */
#include "foundation/String.h"

#include "TestSupport.h"

#include <cmath>
#include <limits>

namespace {

struct FloatCase {
    const char* text;
    float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FloatCase; without it a failing row would be printed as raw bytes.
void PrintTo(const FloatCase& c, std::ostream* os) { *os << printable(c.text); }

// floatValue as the temperament reader needs it. Literals are rounded by the
// compiler, once, to the nearest float: the oracle.
const FloatCase kFloatCases[] = {
    {"1.185185185", 1.185185194f},
    {"1.333333333", 1.333333373f},
    {"1.067871094", 1.06787109375f},
    {"1.777777778", 1.777777791f},
    {"1.0", 1.0f},
    {"264", 264.0f},
    {"261.63", 261.63f},
    {"  1.5", 1.5f},
    {"\t\n -2.25", -2.25f},
    {"+3", 3.0f},
    {"-10", -10.0f},
    {".5", 0.5f},
    {"5.", 5.0f},
    {"1e3", 1000.0f},
    {"2.5E-1", 0.25f},
    {"1e", 1.0f},
    {"1e+", 1.0f},
    {"7x", 7.0f},
    {"12abc", 12.0f},
    {"1,5", 1.0f},
    {"0.1", 0.1f},
    {"abc", 0.0f},
    {"", 0.0f},
    {"-", 0.0f},
    {".", 0.0f},
    {"+.e5", 0.0f},
    {"x1", 0.0f},
    {"1e-50", 0.0f},
    // Halfway between two floats as a double, a little above it as text: a
    // conversion through double would round to 1.0.
    {"1.000000059604644775390625001", 1.00000011920928955078125f},
    {"3.4028235e38", 3.4028235e38f},
    {"1e39", std::numeric_limits<float>::infinity()},
    {"-1e39", -std::numeric_limits<float>::infinity()},
    {"1.4e-45", 1.4e-45f},
};

class FloatValue : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatValue, IsTheNearestFloat) {
    NSString s(GetParam().text);
    EXPECT_EQ(floatBits(s.floatValue()), floatBits(GetParam().expected)) << '"' << GetParam().text << '"';
}

TEST_P(FloatValue, IgnoresACommaLocale) {
    // The row "1,5" must still give 1 here, and "0.1" must not stop at the dot: C's strtof follows
    // the locale and would get both wrong.
    REQUIRE_COMMA_LOCALE(locale);
    NSString s(GetParam().text);
    EXPECT_EQ(floatBits(s.floatValue()), floatBits(GetParam().expected)) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Strings, FloatValue, ::testing::ValuesIn(kFloatCases));

TEST(FloatValue, NegativeZeroKeepsItsSign) {
    const float f = NSString("-0").floatValue();
    // This also holds for -0.0, which compares equal to 0.0; the signbit check below is what tells
    // them apart.
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(std::signbit(f));
}

TEST(FloatValue, VeryLongDigitRunsAreRead) {
    const std::string digits = "1." + std::string(100000, '3');
    EXPECT_EQ(floatBits(NSString(digits).floatValue()), floatBits(1.333333373f));
}

struct DoubleCase {
    const char* text;
    double expected;
};

void PrintTo(const DoubleCase& c, std::ostream* os) { *os << printable(c.text); }

// The ends of the range: 4.9e-324 reads as the smallest subnormal instead of zero, and 1e309
// overflows to infinity.
const DoubleCase kDoubleCases[] = {
    {"0.1", 0.1}, {" -2.5e2xyz", -250.0}, {"1.7976931348623157e308", 1.7976931348623157e308},
    {"1e309", std::numeric_limits<double>::infinity()}, {"junk", 0.0}, {"4.9e-324", 4.9e-324},
};

class DoubleValue : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleValue, IsTheNearestDouble) {
    REQUIRE_COMMA_LOCALE(locale);
    EXPECT_EQ(doubleBits(NSString(GetParam().text).doubleValue()), doubleBits(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Strings, DoubleValue, ::testing::ValuesIn(kDoubleCases));

struct IntCase {
    const char* text;
    int32_t expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << printable(c.text); }

// The fraction is cut toward zero, so "-3.7" gives -3, and values out of range stick at the nearer
// limit. The minimum is spelled -2147483647 - 1 because 2147483648 does not fit an int before the
// minus is applied.
const IntCase kIntCases[] = {
    {"42", 42}, {"  -7", -7}, {"+8", 8}, {"3.7", 3}, {"-3.7", -3}, {"x", 0}, {"", 0},
    {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"-2147483648", -2147483647 - 1},
    {"-99999999999999999999", -2147483647 - 1},
};

class IntValue : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntValue, TruncatesAndSaturates) { EXPECT_EQ(NSString(GetParam().text).intValue(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Strings, IntValue, ::testing::ValuesIn(kIntCases));

}  // namespace
