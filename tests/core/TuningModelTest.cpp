// The tuning model on scales written for the tests: each tone's expected key,
// degree, octave and cents are worked out here from the scale's construction,
// not from the model's arithmetic.
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/KeyboardMap.h"
#include "core/ScalaScale.h"
#include "core/TuningModel.h"
#include "FloatBits.h"
#include "NamedCase.h"

namespace lumo::core {
namespace {

using lumo::test::sameBits;

std::string equalDivisionScale(int divisions, double periodCents) {
    std::string text = "! edo.scl\n" + std::to_string(divisions) + " equal divisions\n " + std::to_string(divisions) + "\n";
    for (int k = 1; k <= divisions; ++k) text += std::to_string(periodCents * k / divisions) + "\n";
    return text;
}

const std::string kJust = "Five-limit just intonation on C\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
const std::string kMajor = "Just major, seven notes\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2\n";
// Degree 0 on key 69 at 440 Hz, one key per degree.
const std::string kOnA440 = "0\n0\n127\n69\n69\n440.0\n0\n";
// The seven degrees on the white keys from middle C, A4 (degree 5) at 440 Hz.
const std::string kWhiteKeys = "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";

struct Tone : lumo::test::NamedCase {
    std::string scl;
    std::optional<std::string> kbm;  // none: the default map at 440 Hz
    double hz;
    int64_t key;
    int32_t degree;
    int32_t octave;
    double cents;
};

TuningModel modelOf(const Tone& t) {
    const Scale scale = parseScale(t.scl, "test.scl");
    return TuningModel(scale, t.kbm ? parseKeyboardMap(*t.kbm, "test.kbm") : defaultKeyboardMap(440.0f));
}

class TuningModelTone : public ::testing::TestWithParam<Tone> {};

TEST_P(TuningModelTone, NearestDegreeAndCents) {
    const Tone& t = GetParam();
    const ScaleReading r = modelOf(t).nearest(static_cast<float>(t.hz));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.key, t.key);
    EXPECT_EQ(r.degree, t.degree);
    EXPECT_EQ(r.octave, t.octave);
    EXPECT_NEAR(r.deviationSemitones * 100.0, t.cents, 0.005);
}

const double kC264 = 440.0 / (5.0 / 3.0);        // the 1/1 of the just scales, with A = 5/3 at 440 Hz
const double kBohlenPierce1 = 440.0 / std::pow(3.0, 9.0 / 13.0);  // key 60 with key 69 = 9 steps of 3^(1/13)

INSTANTIATE_TEST_SUITE_P(
    Scales, TuningModelTone,
    ::testing::Values(
        Tone{"Edo12_A4plus19", equalDivisionScale(12, 1200), std::nullopt, 445.0, 69, 9, 4, 1200 * std::log2(445.0 / 440.0)},
        Tone{"Edo12_C4", equalDivisionScale(12, 1200), std::nullopt, 261.0, 60, 0, 4, 1200 * std::log2(261.0 / (440 * std::pow(2.0, -9.0 / 12)))},
        Tone{"Edo19_Degree3", equalDivisionScale(19, 1200), kOnA440, 440.0 * std::pow(2.0, 3.0 / 19.0), 72, 3, 4, 0.0},
        Tone{"Edo19_Degree18Below", equalDivisionScale(19, 1200), kOnA440, 440.0 * std::pow(2.0, -1.0 / 19.0 + 10.0 / 1200), 68, 18, 3, 10.0},
        Tone{"Edo31_Degree7", equalDivisionScale(31, 1200), std::nullopt, 440.0 * std::pow(2.0, (7.0 - 9.0) / 31.0 - 12.0 / 1200), 67, 7, 4, -12.0},
        Tone{"Edo31_TwoOctavesUp", equalDivisionScale(31, 1200), std::nullopt, 440.0 * std::pow(2.0, (62.0 + 30.0 - 9.0) / 31.0), 152, 30, 6, 0.0},
        Tone{"Just_E", kJust, std::nullopt, kC264 * 5.0 / 4.0, 64, 4, 4, 0.0},
        Tone{"Just_BbLow", kJust, std::nullopt, kC264 * 9.0 / 5.0 / 2.0 * std::pow(2.0, 7.0 / 1200), 58, 10, 3, 7.0},
        Tone{"BohlenPierce_Tritave", equalDivisionScale(13, 1200 * std::log2(3.0)), std::nullopt, kBohlenPierce1 * 3.0, 73, 0, 5, 0.0},
        Tone{"BohlenPierce_Step4", equalDivisionScale(13, 1200 * std::log2(3.0)), std::nullopt, kBohlenPierce1 * std::pow(3.0, 4.0 / 13.0 - 1.0) * std::pow(2.0, -20.0 / 1200), 51, 4, 3, -20.0},
        Tone{"Major_D", kMajor, kWhiteKeys, kC264 * 9.0 / 8.0, 62, 1, 4, 0.0},
        // Between C and D: the unmapped C# never wins.
        Tone{"Major_NearC", kMajor, kWhiteKeys, kC264 * std::pow(2.0, 40.0 / 1200), 60, 0, 4, 40.0},
        Tone{"Major_B3", kMajor, kWhiteKeys, kC264 * 15.0 / 16.0, 59, 6, 3, 0.0},
        Tone{"Major_G5", kMajor, kWhiteKeys, kC264 * 3.0, 79, 4, 5, 0.0}));

TEST(TuningModel, NineteenEdoOnA440ReadsDegreeThreeInTune) {
    const TuningModel m(parseScale(equalDivisionScale(19, 1200), "19.scl"), parseKeyboardMap(kOnA440, "a.kbm"));
    const ScaleReading r = m.nearest(static_cast<float>(440.0 * std::pow(2.0, 3.0 / 19.0)));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.degree, 3);
    EXPECT_EQ(std::round(r.deviationSemitones * 1000.0), 0.0);  // "0.0" cents, to a tenth
}

TEST(TuningModel, MapReferenceMovesEveryTarget) {
    const Scale scale = parseScale(kJust, "just.scl");
    const TuningModel at440(scale, parseKeyboardMap(kOnA440, "440.kbm"));
    const TuningModel at415(scale, parseKeyboardMap("0\n0\n127\n69\n69\n415.0\n0\n", "415.kbm"));
    for (int key = 0; key <= 127; ++key)
        EXPECT_NEAR(at415.targetOfKey(key) / at440.targetOfKey(key), 415.0 / 440.0, 1e-6) << key;
}

TEST(TuningModel, KeysOutsideTheMapOrUnmappedHaveNoTarget) {
    const TuningModel m(parseScale(kMajor, "major.scl"),
                        parseKeyboardMap("12\n48\n72\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n", "k.kbm"));
    EXPECT_EQ(m.targetOfKey(47), 0.0f);
    EXPECT_EQ(m.targetOfKey(73), 0.0f);
    EXPECT_EQ(m.targetOfKey(61), 0.0f);
    EXPECT_NEAR(m.targetOfKey(72), 2 * kC264, 1e-3);
    // Far above the range the highest mapped key is still the nearest.
    const ScaleReading r = m.nearest(4000.0f);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.key, 72);
    for (float hz : {0.0f, -1.0f, NAN, INFINITY}) EXPECT_FALSE(m.nearest(hz).found);
}

TEST(TuningModel, SevenKeyPatternOfTwelveDegrees) {
    // Twelve-tone equal temperament played on the white keys only: each
    // repetition of the seven-key pattern rises by degree 12, the octave.
    const TuningModel m(parseScale(equalDivisionScale(12, 1200), "12.scl"),
                        parseKeyboardMap("7\n0\n127\n60\n60\n261.625565\n12\n0\n2\n4\n5\n7\n9\n11\n", "w.kbm"));
    EXPECT_NEAR(m.targetOfKey(65), 440.0, 1e-3);      // the sixth white key: degree 9
    EXPECT_NEAR(m.targetOfKey(67), 2 * 261.625565, 1e-3);  // one pattern up
    EXPECT_NEAR(m.targetOfKey(53), 261.625565 / 2, 1e-3);  // one pattern down
}

TEST(TuningModel, FormalOctaveOtherThanThePeriod) {
    // Semitones over a two-octave period, mapped twelve keys to the octave
    // (degree 12): every key is twelve-tone equal temperament on A4 = 440 Hz.
    const TuningModel m(parseScale(equalDivisionScale(24, 2400), "24.scl"),
                        parseKeyboardMap("12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", "o.kbm"));
    for (int key = 0; key <= 127; ++key)
        EXPECT_NEAR(m.targetOfKey(key) / (440.0 * std::pow(2.0, (key - 69) / 12.0)), 1.0, 1e-6) << key;
    const ScaleReading r = m.nearest(880.0f);
    EXPECT_EQ(r.key, 81);
    EXPECT_EQ(r.degree, 9);
    EXPECT_EQ(r.octave, 5);
}

}  // namespace
}  // namespace lumo::core
