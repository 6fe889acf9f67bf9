// The Temperaments resource as it lands in the panel bundle: UTF-16 with a
// byte-order mark, every entry accepted, every row matching its construction.
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OpenStepText.h"
#include "core/Temperaments.h"

namespace lumo::core {
namespace {

// The build supplies this path as a macro, so the file compiles only where
// LUMO_SHIPPED_TEMPERAMENTS is defined as a string literal.
constexpr const char* kShippedPath = LUMO_SHIPPED_TEMPERAMENTS;

using Ratios = std::array<double, 12>;

// Twelve pure fifths overshoot seven octaves by this factor, 3^12 / 2^19, about 23.5 cents.
const double kPythagoreanComma = 531441.0 / 524288.0;
// Four pure fifths less two octaves give 81/64, which exceeds the pure third 5/4 by this factor.
const double kSyntonicComma = 81.0 / 80.0;

// Fifths around the circle: C-G, G-D, D-A, A-E, E-B, B-F#, F#-C#, C#-G#, and
// below C: F-C, Bb-F, Eb-Bb; each the pure 3/2 times comma^share.
struct Fifths {
    // A share is a signed exponent of this comma: negative narrows the fifth, 0 leaves it pure.
    // Eight fifths up and three down reach the eleven notes besides C; the remaining fifth, G#-Eb,
    // is not stated and takes whatever is left over.
    double comma;
    std::array<double, 8> up;    // C-G ... C#-G#
    std::array<double, 3> down;  // F-C, Bb-F, Eb-Bb
};

// Walks the circle from C in both directions, with x carrying the last note's ratio. Folding at
// each step only moves x by octaves, so it does not disturb the tuning. With zero shares, C-G
// gives 1.5 and G-D gives 2.25, folded to 1.125.
Ratios fromFifths(const Fifths& f) {
    // Brings a ratio into [1, 2). It needs a positive finite value: zero would never leave the
    // second loop.
    auto fold = [](double r) {
        while (r >= 2.0) r /= 2.0;
        while (r < 1.0) r *= 2.0;
        return r;
    };
    // Degree of each note reached from C upwards, then downwards.
    const int upDegree[8] = {7, 2, 9, 4, 11, 6, 1, 8};
    // A fifth down is seven semitones down, modulo 12: 0 to 5, 5 to 10, 10 to 3.
    const int downDegree[3] = {5, 10, 3};
    Ratios r{};
    r[0] = 1.0;
    double x = 1.0;
    // The new x is stored in the table and also starts the next fifth, so the order of upDegree
    // must follow the order of the shares.
    for (int i = 0; i < 8; ++i) r[upDegree[i]] = x = fold(x * 1.5 * std::pow(f.comma, f.up[i]));
    x = 1.0;
    // Going down divides, so a narrowed fifth raises the note: in quarter-comma meantone F is 2 /
    // 1.49535 = 1.33748, above the pure 4/3.
    for (int i = 0; i < 3; ++i) r[downDegree[i]] = x = fold(x / (1.5 * std::pow(f.comma, f.down[i])));
    return r;
}

// Takes the share as a positive amount and narrows all eleven stated fifths by it. At 1/4, four
// fifths up lose one whole comma and 81/64 becomes 5/4.
Fifths meantone(double share) {
    Fifths f{kSyntonicComma, {}, {}};
    f.up.fill(-share);
    f.down.fill(-share);
    return f;
}

// Fills degrees in list order without a bounds check: more than twelve pairs would write past the
// array, fewer would leave zeros at the end.
Ratios fractions(std::initializer_list<std::pair<double, double>> pairs) {
    Ratios r{};
    std::size_t i = 0;
    for (const auto& [n, d] : pairs) r[i++] = n / d;
    return r;
}

// Roots for the closed forms in CharacteristicIntervals, which do not go through fromFifths.
const double kS2 = std::sqrt(2.0);
const double k2q = std::pow(2.0, 0.25);
const double k2t = std::cbrt(2.0);

// Independent figures: each temperament from its construction.
const std::map<std::string, Ratios>& expectedRows() {
    static const std::map<std::string, Ratios> rows = {
        {"Pythagorean", fractions({{1, 1}, {2187, 2048}, {9, 8}, {32, 27}, {81, 64}, {4, 3}, {729, 512}, {3, 2},
                                   {6561, 4096}, {27, 16}, {16, 9}, {243, 128}})},
        {"Quarter-comma meantone", fromFifths(meantone(1.0 / 4))},
        {"Third-comma meantone", fromFifths(meantone(1.0 / 3))},
        {"Fifth-comma meantone", fromFifths(meantone(1.0 / 5))},
        {"Sixth-comma meantone", fromFifths(meantone(1.0 / 6))},
        {"2/7-comma meantone", fromFifths(meantone(2.0 / 7))},
        {"Werckmeister III",
         fromFifths({kPythagoreanComma, {-0.25, -0.25, -0.25, 0, 0, -0.25, 0, 0}, {0, 0, 0}})},
        {"Werckmeister IV",
         fromFifths({kPythagoreanComma, {-1.0 / 3, 0, -1.0 / 3, 0, -1.0 / 3, 0, -1.0 / 3, 0}, {0, -1.0 / 3, 1.0 / 3}})},
        {"Werckmeister V", fromFifths({kPythagoreanComma, {0, 0, -0.25, -0.25, 0, 0, -0.25, -0.25}, {-0.25, 0, 0}})},
        {"Werckmeister VI", [] {
             // String lengths: pitch rises as length falls, so each ratio is the open length over
             // the stopped one. Degree 7 is 196 / 131 = 1.4962.
             const double lengths[12] = {196, 186, 175, 165, 156, 147, 139, 131, 124, 117, 110, 104};
             Ratios r{};
             for (int i = 0; i < 12; ++i) r[i] = 196.0 / lengths[i];
             return r;
         }()},
        {"Kirnberger II", {1, 256.0 / 243, 9.0 / 8, 32.0 / 27, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 128.0 / 81,
                           std::sqrt(45.0) / 4, 16.0 / 9, 15.0 / 8}},
        {"Kirnberger III", {1, 256.0 / 243, std::sqrt(5.0) / 2, 32.0 / 27, 5.0 / 4, 4.0 / 3, 45.0 / 32,
                            std::pow(5.0, 0.25), 128.0 / 81, std::pow(125.0, 0.25) / 2, 16.0 / 9, 15.0 / 8}},
        {"Vallotti", fromFifths({kPythagoreanComma, {-1.0 / 6, -1.0 / 6, -1.0 / 6, -1.0 / 6, -1.0 / 6, 0, 0, 0},
                                 {-1.0 / 6, 0, 0}})},
        {"Young (1799)", fromFifths({kPythagoreanComma, {-1.0 / 6, -1.0 / 6, -1.0 / 6, -1.0 / 6, -1.0 / 6, -1.0 / 6, 0, 0},
                                     {0, 0, 0}})},
        {"Kellner", fromFifths({kPythagoreanComma, {-0.2, -0.2, -0.2, -0.2, 0, -0.2, 0, 0}, {0, 0, 0}})},
        {"Just intonation (5-limit)", fractions({{1, 1}, {16, 15}, {9, 8}, {6, 5}, {5, 4}, {4, 3}, {45, 32}, {3, 2},
                                                 {8, 5}, {5, 3}, {9, 5}, {15, 8}})},
    };
    return rows;
}

class ShippedTemperaments : public ::testing::Test {
protected:
    // Each step needs the one before it, hence ASSERT: a fatal failure here ends SetUp and the
    // test body is not run on a half-built set.
    void SetUp() override {
        const auto bytes = test::readFile(kShippedPath);
        ASSERT_TRUE(bytes.has_value()) << kShippedPath;
        ASSERT_GE(bytes->size(), 2u);
        // Plain char may be signed, and 0xFF would then compare as -1 and miss the mark.
        const auto b0 = static_cast<unsigned char>((*bytes)[0]);
        const auto b1 = static_cast<unsigned char>((*bytes)[1]);
        ASSERT_TRUE((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) << "no byte-order mark";
        const auto text = test::decodeUtf16WithBom(*bytes);
        ASSERT_TRUE(text.has_value()) << "not UTF-16";
        const auto raw = test::parseDictionaryOfArrays(*text);
        ASSERT_TRUE(raw.has_value()) << "not a dictionary of arrays";
        raw_ = *raw;
        entries_ = test::entriesFrom(raw_);
        set_ = buildTemperaments(entries_);
    }

    // Kept as parsed, so that the tests can compare what the file holds with what
    // buildTemperaments accepted.
    std::vector<test::RawEntry> raw_;
    std::vector<TemperamentEntry> entries_;
    TemperamentSet set_;
};

TEST_F(ShippedTemperaments, EveryEntryIsAcceptedAndSelectable) {
    EXPECT_EQ(set_.rejectedCount, 0u);
    EXPECT_EQ(static_cast<std::size_t>(set_.count), raw_.size());
    EXPECT_LE(set_.count, 31);
    EXPECT_GE(set_.count, 12);
    std::set<std::string> folded;
    // Checks the source text itself, before any conversion to rows.
    for (const auto& [name, elements] : raw_) {
        EXPECT_EQ(elements.size(), 12u) << name;
        for (const auto& e : elements) EXPECT_NE(test::floatValueOf(e), 0.0f) << name << ": " << e;
        std::string lower;
        // The cast matters: tolower is undefined for negative values other than EOF, which bytes
        // above 0x7F become where char is signed.
        for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(folded.insert(lower).second) << "names differ only in case: " << name;
    }
}

// Equal sizes plus a lookup of each name catch both an extra entry and a missing one. The
// tolerance is half a float step in [1, 2), about 5.96e-8, with a little room for the decimal
// rounding of at most 5e-11.
TEST_F(ShippedTemperaments, EveryRowMatchesItsConstruction) {
    const auto& expected = expectedRows();
    ASSERT_EQ(set_.names.size(), expected.size());
    for (std::size_t r = 0; r < set_.rows.size(); ++r) {
        const auto it = expected.find(set_.names[r]);
        ASSERT_NE(it, expected.end()) << "no independent figure for " << set_.names[r];
        for (std::size_t j = 0; j < 12; ++j) {
            // Ten decimals, then float: within half a float ulp of the true ratio.
            EXPECT_NEAR(set_.rows[r][j], it->second[j], 6.5e-8) << set_.names[r] << " degree " << j;
        }
    }
}

// Strict ascent catches swapped or repeated degrees, even where a row's name is right. A NaN fails
// too, since its comparisons are false.
TEST_F(ShippedTemperaments, RowsRiseWithinTheOctave) {
    for (std::size_t r = 0; r < set_.rows.size(); ++r) {
        EXPECT_EQ(set_.rows[r][0], 1.0f);
        for (std::size_t j = 1; j < 12; ++j) {
            EXPECT_GT(set_.rows[r][j], set_.rows[r][j - 1]) << set_.names[r] << " degree " << j;
            EXPECT_LT(set_.rows[r][j], 2.0f);
        }
    }
}

TEST_F(ShippedTemperaments, CharacteristicIntervals) {
    // Finds a row by name, so the order of entries in the file is free. A missing name is recorded
    // as a failure and the test goes on; the fallback is static because the lambda returns a
    // reference.
    auto row = [&](const std::string& name) -> const TemperamentTable& {
        for (std::size_t r = 0; r < set_.names.size(); ++r)
            if (set_.names[r] == name) return set_.rows[r];
        ADD_FAILURE() << "missing " << name;
        static const TemperamentTable none{};
        return none;
    };
    // Quarter-comma: fifth 5^(1/4), pure major third.
    EXPECT_NEAR(row("Quarter-comma meantone")[7], std::pow(5.0, 0.25), 6.5e-8);
    // Four fifths of 5^(1/4) make 5, two octaves above 5/4.
    EXPECT_NEAR(row("Quarter-comma meantone")[4], 1.25, 6.5e-8);
    // Third-comma: pure minor third and major sixth.
    EXPECT_NEAR(row("Third-comma meantone")[3], 1.2, 6.5e-8);
    // Three fifths up lose one comma: 27/8 x 80/81 = 10/3, folded to 5/3. Three fifths down give
    // its octave complement, 6/5.
    EXPECT_NEAR(row("Third-comma meantone")[9], 5.0 / 3.0, 6.5e-8);
    // Sixth-comma: the augmented fourth is 45/32.
    EXPECT_NEAR(row("Sixth-comma meantone")[6], 45.0 / 32.0, 6.5e-8);
    // Werckmeister III: G = (8/9) 8^(1/4), E = (256/243) 2^(1/4).
    EXPECT_NEAR(row("Werckmeister III")[7], 8.0 / 9.0 * std::pow(8.0, 0.25), 6.5e-8);
    // E lies four fifths up, three of them narrowed by a quarter of the Pythagorean comma.
    EXPECT_NEAR(row("Werckmeister III")[4], 256.0 / 243.0 * k2q, 6.5e-8);
    // Werckmeister IV: D = (8/9) 2^(1/3); V: F# = sqrt 2.
    EXPECT_NEAR(row("Werckmeister IV")[2], 8.0 / 9.0 * k2t, 6.5e-8);
    // Six fifths up with two quarter shares lose half the comma, which turns 729/512 into exactly
    // the square root of 2.
    EXPECT_NEAR(row("Werckmeister V")[6], kS2, 6.5e-8);
    // Vallotti: Bb exactly 1000 cents; Young's A = Vallotti's A.
    EXPECT_NEAR(row("Vallotti")[10], std::pow(2.0, 10.0 / 12.0), 6.5e-8);
    // Exact equality is fair here: in both, A is reached by three fifths narrowed by a sixth of
    // the comma.
    EXPECT_EQ(row("Young (1799)")[9], row("Vallotti")[9]);
    // Pythagorean: the shipped entry equals the built-in one bit for bit.
    const auto builtIn = buildTemperaments(test::entriesFrom(*test::parseDictionaryOfArrays(kBuiltInTemperamentsText)));
    // Relies on the built-in text listing Pythagorean first.
    EXPECT_EQ(row("Pythagorean"), builtIn.rows[0]);
}

}  // namespace
}  // namespace lumo::core
