/*
 * Checks how a measured frequency becomes the note shown on the tuner panel. computeNoteDisplay
 * takes the frequency, the settings and the temperament rows, rejects input it cannot show, finds
 * the nearest note relative to the reference pitch, and fills in numbers and texts. A tuning with
 * a row changes the ideal pitch and with it the deviation and the difference, while transposition
 * changes only the written letter, sign and octave.
 */
#include "core/NoteCalculator.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FloatBits.h"
#include "OpenStepText.h"

namespace lumo::core {
namespace {

using lumo::test::sameBits;

// The panel uses the music signs U+266F and U+266D, not the # and b of the menu titles.
const std::string kSharp = "\u266F";
const std::string kFlat = "\u266D";

// The note as the panel writes it.
struct WrittenNote {
    const char* letter;
    std::string accidental;
    // Text rather than a number, because a written note below octave 0 shows "-".
    const char* octave;
};

// EXPECT rather than ASSERT lets all three parts be reported. A failure points to a line in here,
// so the case has to be read from the test's name or printed parameter.
void expectWritten(const NoteDisplay& d, const WrittenNote& note) {
    EXPECT_EQ(d.noteText, note.letter);
    EXPECT_EQ(d.accidentalText, note.accidental);
    EXPECT_EQ(d.octaveText, note.octave);
}

struct EqualCase {
    float frequency;
    float a;
    int32_t octave, m, n;
    WrittenNote written;
    double meter;
    const char* measured;
    const char* difference;
    const char* ideal;
};
void PrintTo(const EqualCase& c, std::ostream* os) { *os << std::setprecision(9) << c.frequency << " Hz"; }
class NoteEqual : public ::testing::TestWithParam<EqualCase> {};

TEST_P(NoteEqual, WorkedTable) {
    const EqualCase& c = GetParam();
    const NoteDisplay d = computeNoteDisplay(c.frequency, TunerSettings{}, {});
    ASSERT_TRUE(d.inRange);
    // The position counts semitones from C of octave 0 plus one half, so cutting off the fraction
    // gives the nearest note. 445 Hz lies at 57.695621: note 57, octave 57 / 12 = 4, pitch class
    // 9.
    EXPECT_TRUE(sameBits(d.notePosition, c.a));
    EXPECT_EQ(d.octave, c.octave);
    EXPECT_EQ(d.pitchClass, c.m);
    EXPECT_EQ(d.noteNumber, c.n);
    expectWritten(d, c.written);
    // The deviation is the position less the note number and the half: 57.695621 - 57.5 =
    // 0.195621. The tolerance is half a unit in the sixth decimal, the last one written in the
    // table.
    EXPECT_NEAR(d.deviationSemitones, c.meter, 5e-7);
    EXPECT_EQ(d.actualPitchText, c.measured);
    EXPECT_EQ(d.diffPitchText, c.difference);
    EXPECT_EQ(d.idealPitchText, c.ideal);
    EXPECT_FALSE(d.usedTemperament);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedFigures, NoteEqual,
    ::testing::Values(
        EqualCase{440.0f, 57.5f, 4, 9, 57, "A", "", "4", 0.0, "440.0Hz", "\u00B10.0Hz", "440.0Hz"},
        EqualCase{445.0f, 57.695621f, 4, 9, 57, "A", "", "4", 0.195621, "445.0Hz", "+5.0Hz", "440.0Hz"},
        EqualCase{82.41f, 28.500654f, 2, 4, 28, "E", "", "2", 0.000654, "82.4Hz", "\u00B10.0Hz", "82.4Hz"},
        EqualCase{26.8f, 9.053616f, 0, 9, 9, "A", "", "0", -0.446384, "26.8Hz", "-0.7Hz", "27.5Hz"},
        EqualCase{4300.0f, 96.965134f, 8, 0, 96, "C", "", "8", 0.465134, "4300.0Hz", "+114.0Hz", "4186.0Hz"},
        EqualCase{452.89297f, 58.0f, 4, 10, 58, "B", kFlat, "4", -0.5, "452.9Hz", "-13.3Hz", "466.2Hz"}));

TEST(NoteEqual, HalfwayBelongsToTheUpperNoteAtMinusHalf) {
    const NoteDisplay d = computeNoteDisplay(452.89297f, TunerSettings{}, {});
    // The position is exactly 58.0, so note 58 begins here and the deviation range includes -0.5
    // at its lower end.
    EXPECT_TRUE(sameBits(d.deviationSemitones, -0.5f));
}

TEST(NoteEqual, OutsideTheKeyboardNothingIsShown) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN makes ordered comparisons false, so a check that merely rejects values too low or too
    // high would let it through.
    for (float f : {26.7f, 4310.0f, 0.0f, -440.0f, nan, inf, -inf, 1.0e-30f, 3.0e38f})
        EXPECT_FALSE(computeNoteDisplay(f, TunerSettings{}, {}).inRange) << f;
    // The edges themselves are shown.
    EXPECT_TRUE(computeNoteDisplay(26.8f, TunerSettings{}, {}).inRange);
    EXPECT_TRUE(computeNoteDisplay(4300.0f, TunerSettings{}, {}).inRange);
}

TEST(NoteEqual, BadReferencePitchShowsNothing) {
    // 440 Hz is accepted with the default settings, so the rejection here comes from the reference
    // alone.
    for (float ref : {0.0f, -440.0f, std::numeric_limits<float>::quiet_NaN()}) {
        TunerSettings s;
        s.referencePitchHz = ref;
        EXPECT_FALSE(computeNoteDisplay(440.0f, s, {}).inRange) << ref;
    }
}

TEST(NoteEqual, EveryPitchClassHasItsLetterAndSign) {
    // The notes between the naturals have one fixed spelling: C sharp, E flat, F sharp, G sharp
    // and B flat.
    const char* letters[12] = {"C", "C", "D", "E", "E", "F", "F", "G", "G", "A", "B", "B"};
    const std::string signs[12] = {"", kSharp, "", kFlat, "", "", kSharp, "", kSharp, "", kFlat, ""};
    for (int j = 0; j < 12; ++j) {
        // Pitch class j of octave 4 under A = 440.
        const float f = static_cast<float>(440.0 * std::pow(2.0, (j - 9) / 12.0));
        const NoteDisplay d = computeNoteDisplay(f, TunerSettings{}, {});
        ASSERT_TRUE(d.inRange);
        EXPECT_EQ(d.pitchClass, j);
        EXPECT_EQ(d.noteText, letters[j]);
        EXPECT_EQ(d.accidentalText, signs[j]);
        EXPECT_EQ(d.accidental, gAccidentalTable[j]);
        EXPECT_EQ(d.octaveText, "4");
    }
}

TEST(NoteEqual, FollowsTheReferencePitch) {
    TunerSettings s;
    s.referencePitchHz = 415.0f;
    const NoteDisplay d = computeNoteDisplay(415.0f, s, {});
    ASSERT_TRUE(d.inRange);
    // Note numbers are relative to the reference, so the reference pitch itself is 57 at 415 Hz
    // just as at 440.
    EXPECT_EQ(d.noteNumber, 57);
    EXPECT_EQ(d.idealPitchText, "415.0Hz");
    EXPECT_EQ(d.diffPitchText, "\u00B10.0Hz");
}

struct TemperedCase {
    int32_t tonic;
    float frequency;
    WrittenNote written;
    float ideal;
    const char* idealText;
    double meter;
    // Wider for 330 Hz: its ideal is the float 330.00003, so the true deviation is about -1.6e-6
    // rather than 0.
    double meterTolerance;
    const char* difference;
};
void PrintTo(const TemperedCase& c, std::ostream* os) { *os << std::setprecision(9) << c.frequency << " Hz on tonic " << c.tonic; }
class NotePythagorean : public ::testing::TestWithParam<TemperedCase> {};

TEST_P(NotePythagorean, WorkedTable) {
    const TemperedCase& c = GetParam();
    const auto rows = test::builtInRows();
    TunerSettings s;
    s.tuning = 1;
    s.tonic = c.tonic;
    const NoteDisplay d = computeNoteDisplay(c.frequency, s, rows);
    ASSERT_TRUE(d.inRange);
    EXPECT_TRUE(d.usedTemperament);
    expectWritten(d, c.written);
    // Compared bit for bit, so a change in the order or width of the float operations can fail
    // here even when the printed text stays the same.
    EXPECT_TRUE(sameBits(d.idealHz, c.ideal));
    EXPECT_EQ(d.idealPitchText, c.idealText);
    EXPECT_NEAR(d.deviationSemitones, c.meter, c.meterTolerance);
    EXPECT_EQ(d.diffPitchText, c.difference);
}

// With tonic 10 the ideals an octave apart keep the ratio 2: 463.53909 / 2 = 231.76955. The octave
// comes from the measured note, not from the tonic.
INSTANTIATE_TEST_SUITE_P(
    WorkedFigures, NotePythagorean,
    ::testing::Values(TemperedCase{0, 261.6f, "C", "", "4", 260.74075f, "260.7Hz", 0.056958, 5e-7, "+0.9Hz"},
                      TemperedCase{0, 330.0f, "E", "", "4", 330.00003f, "330.0Hz", 0.0, 1e-5, "\u00B10.0Hz"},
                      TemperedCase{2, 293.7f, "D", "", "4", 293.33334f, "293.3Hz", 0.021627, 5e-7, "+0.4Hz"},
                      TemperedCase{10, 466.2f, "B", kFlat, "4", 463.53909f, "463.5Hz", 0.099096, 5e-7, "+2.7Hz"},
                      TemperedCase{10, 233.1f, "B", kFlat, "3", 231.76955f, "231.8Hz", 0.099096, 5e-7, "+1.3Hz"}));

TEST(NotePythagorean, TuningWithoutARowIsEqualTemperament) {
    const auto rows = test::builtInRows();
    const NoteDisplay equal = computeNoteDisplay(261.6f, TunerSettings{}, rows);
    // The extremes matter because tuning 1 stands for the first row: taking 1 from INT32_MIN to
    // get an index would overflow.
    for (int32_t tuning : {2, 31, 1000, -1, INT32_MAX, INT32_MIN}) {
        TunerSettings s;
        s.tuning = tuning;
        s.tonic = 3;
        const NoteDisplay d = computeNoteDisplay(261.6f, s, rows);
        EXPECT_FALSE(d.usedTemperament) << tuning;
        EXPECT_TRUE(sameBits(d.idealHz, equal.idealHz)) << tuning;
        EXPECT_TRUE(sameBits(d.deviationSemitones, equal.deviationSemitones)) << tuning;
    }
    TunerSettings s;
    s.tuning = 1;
    // Tuning 1 falls back as well when no rows are passed at all.
    EXPECT_FALSE(computeNoteDisplay(261.6f, s, {}).usedTemperament);
}

TEST(NotePythagorean, TonicOutsideTheOctaveIsTakenModuloTwelve) {
    const auto rows = test::builtInRows();
    for (int32_t tonic : {12, -2, 22, INT32_MIN, INT32_MAX}) {
        TunerSettings s;
        s.tuning = 1;
        s.tonic = tonic;
        TunerSettings same = s;
        // In C++ the remainder keeps the sign of the dividend, so -2 % 12 is -2 and needs 12 added
        // to become 10. INT32_MIN leads to 4 and INT32_MAX to 7.
        same.tonic = normalizedTonic(tonic);
        ASSERT_GE(same.tonic, 0);
        ASSERT_LE(same.tonic, 11);
        EXPECT_TRUE(sameBits(computeNoteDisplay(466.2f, s, rows).idealHz,
                             computeNoteDisplay(466.2f, same, rows).idealHz))
            << tonic;
    }
    EXPECT_EQ(normalizedTonic(-2), 10);
    EXPECT_EQ(normalizedTonic(12), 0);
}

TEST(NotePythagorean, BrokenRowsStayDefined) {
    // A row with zeros (elements that were not numbers) makes the ideal 0 or
    // infinite; the display shows those values rather than failing.
    TemperamentTable zeros{};
    zeros[0] = 1.0f;
    TunerSettings s;
    s.tuning = 1;
    for (float f : {261.6f, 440.0f, 30.0f, 4000.0f}) {
        // The span views the local table as a single row, which tuning 1 selects. It copies
        // nothing, so the table must outlive the call.
        const NoteDisplay d = computeNoteDisplay(f, s, std::span(&zeros, 1));
        EXPECT_TRUE(d.inRange);
        EXPECT_FALSE(d.idealPitchText.empty());
    }
}

struct TransposeCase {
    int32_t transpose;
    float frequency;
    WrittenNote written;
    const char* idealText;
};
void PrintTo(const TransposeCase& c, std::ostream* os) { *os << std::setprecision(9) << c.frequency << " Hz transposed " << c.transpose; }
class NoteTranspose : public ::testing::TestWithParam<TransposeCase> {};

TEST_P(NoteTranspose, ChangesOnlyTheWrittenNote) {
    const TransposeCase& c = GetParam();
    TunerSettings s;
    s.transpose = c.transpose;
    const NoteDisplay d = computeNoteDisplay(c.frequency, s, {});
    // The same frequency under default settings supplies the values that transposition must leave
    // identical to the bit.
    const NoteDisplay concert = computeNoteDisplay(c.frequency, TunerSettings{}, {});
    ASSERT_TRUE(d.inRange);
    expectWritten(d, c.written);
    EXPECT_EQ(d.idealPitchText, c.idealText);
    EXPECT_TRUE(sameBits(d.idealHz, concert.idealHz));
    EXPECT_TRUE(sameBits(d.deviationSemitones, concert.deviationSemitones));
    EXPECT_EQ(d.diffPitchText, concert.diffPitchText);
}

// The written note is the sounding note number less the transpose. 440 Hz is 57: transpose 3 gives
// 54, F sharp of octave 4, and -11 gives 68, G sharp of octave 5. 27.5 Hz is 9: transpose 11 gives
// -2, which is pitch class 10 with "-" for the octave.
INSTANTIATE_TEST_SUITE_P(WorkedFigures, NoteTranspose,
                         ::testing::Values(TransposeCase{-2, 233.08f, "C", "", "4", "233.1Hz"},
                                           TransposeCase{11, 27.5f, "B", kFlat, "-", "27.5Hz"},
                                           TransposeCase{10, 27.5f, "B", "", "-", "27.5Hz"},
                                           TransposeCase{-11, 440.0f, "G", kSharp, "5", "440.0Hz"},
                                           TransposeCase{3, 440.0f, "F", kSharp, "4", "440.0Hz"},
                                           TransposeCase{12, 440.0f, "A", "", "3", "440.0Hz"},
                                           TransposeCase{0, 233.08f, "B", kFlat, "3", "233.1Hz"}));

TEST(NoteTranspose, FarOutsideTheParameterRangeStillNamesANote) {
    // Note 57 less INT32_MIN does not fit in int32, so the subtraction has to be done in a wider
    // type or on reduced values.
    for (int32_t transpose : {1000000, -1000000, INT32_MAX, INT32_MIN}) {
        TunerSettings s;
        s.transpose = transpose;
        const NoteDisplay d = computeNoteDisplay(440.0f, s, {});
        ASSERT_TRUE(d.inRange);
        ASSERT_GE(d.writtenPitchClass, 0);
        ASSERT_LE(d.writtenPitchClass, 11);
        EXPECT_EQ(d.noteText, std::string(1, gNoteLetterTable[d.writtenPitchClass])) << transpose;
        // A large positive transpose pushes the written note below octave 0, where "-" stands; a
        // large negative one raises it and keeps a number.
        EXPECT_EQ(d.octaveText == "-", transpose > 0) << transpose;
    }
}

struct SignedHzCase {
    float hz;
    const char* text;
};
void PrintTo(const SignedHzCase& c, std::ostream* os) { *os << std::setprecision(9) << c.hz << " Hz"; }
class PlusMinusFloat : public ::testing::TestWithParam<SignedHzCase> {};

TEST_P(PlusMinusFloat, Text) { EXPECT_EQ(signedHzText(GetParam().hz), GetParam().text); }

// The sign follows the rounded text, not the value: 0.049 rounds to 0.0 and gets the plus-minus
// sign. 0.05f lies slightly above 0.05 and so rounds up to 0.1.
INSTANTIATE_TEST_SUITE_P(WorkedFigures, PlusMinusFloat,
                         ::testing::Values(SignedHzCase{0.0f, "\u00B10.0Hz"}, SignedHzCase{-0.0f, "\u00B10.0Hz"},
                                           SignedHzCase{0.049f, "\u00B10.0Hz"}, SignedHzCase{-0.049f, "\u00B10.0Hz"},
                                           SignedHzCase{0.05f, "+0.1Hz"}, SignedHzCase{-0.05f, "-0.1Hz"},
                                           SignedHzCase{-3.27f, "-3.3Hz"}, SignedHzCase{5.0f, "+5.0Hz"},
                                           SignedHzCase{114.0f, "+114.0Hz"},
                                           // 0.25 is exact: the tie rounds to even, as printf does.
                                           SignedHzCase{0.25f, "+0.2Hz"}, SignedHzCase{-0.75f, "-0.8Hz"}));

TEST(PlusMinusFloat, NonFiniteStaysDefined) {
    EXPECT_EQ(signedHzText(std::numeric_limits<float>::infinity()), "+infHz");
    EXPECT_EQ(signedHzText(-std::numeric_limits<float>::infinity()), "-infHz");
    // NaN is neither positive nor negative in a comparison; the text gives it a plus sign, not the
    // plus-minus sign of zero.
    EXPECT_EQ(signedHzText(std::numeric_limits<float>::quiet_NaN()), "+nanHz");
}

}  // namespace
}  // namespace lumo::core
