// The stretched tuning curve and the piano file it is computed from.
#include "core/StretchCurve.h"

#include "core/Inharmonicity.h"
#include "core/NoteLock.h"

#include <cmath>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

// Equal temperament with A4 as note 57: note 9 (A0) is 440 * 2^(-48/12) = 27.5 Hz.
double etHz(int32_t note) { return 440.0 * std::exp2((note - 57) / 12.0); }
// The curve holds offsets in cents from equal temperament, so the sounding frequency needs both
// factors.
double hzOf(const StretchPoint& p) { return etHz(p.note) * std::exp2(p.cents / 1200.0); }

// Cents by which partial `a` of the lower note lies above partial a / 2 of
// the upper one.
double beatCents(const StretchPoint& lower, const StretchPoint& upper, int a) {
    // A type without a second partial pair has 0 there. It must add nothing to the weighted sum,
    // and partial 0 would leave no meaningful ratio to take the logarithm of.
    if (a == 0) return 0.0;
    // The upper note sounds about an octave higher, so its partial a / 2 falls near partial a of
    // the lower: for 110 and 220 Hz and a = 6, both lie near 660 Hz. This needs an even a.
    return 1200.0 * std::log2(stiffPartialHz(hzOf(lower), lower.inharmonicity, a) /
                              stiffPartialHz(hzOf(upper), upper.inharmonicity, a / 2));
}

TEST(StretchCurve, EveryOctaveMeetsOnItsPartialsAndTheCurveRisesBothWays) {
    const std::vector<PianoNote> typical;
    // An empty list stands for a piano with nothing measured. The other has notes 33 and 69, one
    // on each side of A4, so both directions of the curve rest on measured values.
    const std::vector<PianoNote> measured = {{33, 110.0, 6e-4, {1, 2, 3}}, {69, 880.0, 2e-3, {1, 2}}};
    for (const std::vector<PianoNote>* piano : {&typical, &measured}) {
        const auto curve = stretchCurve(*piano);
        // A4 is the fixed point from which the rest is placed, so its offset is exactly 0.
        // pianoKey counts from 1, hence the - 1 for the index.
        EXPECT_EQ(curve[pianoKey(57) - 1].cents, 0.0);
        for (const StretchPoint& p : curve) {
            // Notes 46 to 56 are not placed by matching partials and carry 0 as their mark.
            // Together with A4 they are the start for the rest: 58 is placed from 46, and 45 from
            // 57.
            if (p.note == 57 || (p.note > 45 && p.note < 57)) {
                EXPECT_EQ(p.octave.lowerPartial, 0) << p.note;
                continue;
            }
            // Placed from the note an octave nearer A4: their partials
            // coincide, or in a ramp the two types' mismatches cancel in
            // proportion.
            const bool up = p.note > 57;
            const StretchPoint& other = curve[pianoKey(up ? p.note - 12 : p.note + 12) - 1];
            const StretchPoint& lower = up ? other : p;
            const StretchPoint& upper = up ? p : other;
            // The type depends on the lower note of the pair, whichever of the two is being
            // placed.
            const OctaveType t = octaveType(lower.note);
            EXPECT_EQ(p.octave.lowerPartial, t.lowerPartial);
            // With share 0 this asks for an exact match of the main pair. At lower note 57 the
            // share is 0.25, so three quarters of the 4:2 mismatch must cancel one quarter of the
            // 2:1 mismatch.
            const double mismatch = (1.0 - t.share) * beatCents(lower, upper, t.lowerPartial) +
                                    t.share * beatCents(lower, upper, t.blendLowerPartial);
            EXPECT_NEAR(mismatch, 0.0, 1e-9) << p.note;
        }
        for (std::size_t k = 1; k < curve.size(); ++k)
            EXPECT_GT(curve[k].cents, curve[k - 1].cents) << curve[k].note;
        // A typical piano's stretch: a few cents in the bass, tens at the top.
        EXPECT_LT(curve.front().cents, -5.0);
        EXPECT_GT(curve.back().cents, 10.0);
    }
}

TEST(StretchCurve, OctaveTypesRunFrom6To3Through4To2To2To1) {
    // The three numbers of a type are the lower note's partial, the partial of the type being
    // blended in, and the share of that second type. Note 30 lies halfway between 24, where the
    // share is 0, and 36, where pure 4:2 is reached, so its share is 0.5.
    struct Case {
        int32_t lowerNote;
        OctaveType type;
    } cases[] = {
        {9, {6, 0, 0.0}}, {23, {6, 0, 0.0}}, {24, {6, 4, 0.0}}, {30, {6, 4, 0.5}}, {36, {4, 0, 0.0}},
        {53, {4, 0, 0.0}}, {57, {4, 2, 0.25}}, {66, {2, 0, 0.0}}, {84, {2, 0, 0.0}},
    };
    for (const Case& c : cases) {
        const OctaveType t = octaveType(c.lowerNote);
        EXPECT_EQ(t.lowerPartial, c.type.lowerPartial) << c.lowerNote;
        EXPECT_EQ(t.share, c.type.share) << c.lowerNote;
        // With share 0 the second partial has no weight, so its value is left open and not
        // compared.
        if (t.share > 0) {
            EXPECT_EQ(t.blendLowerPartial, c.type.blendLowerPartial) << c.lowerNote;
        }
    }
}

TEST(StretchCurve, MeasuredNotesSetTheirOwnBAndScaleTheTypicalCurveBetweenAndBeyond) {
    // The measured values are exact multiples of the typical ones, 2 at note 33 and 4 at note 69,
    // so the ratio below shows directly which factor each other note receives.
    const std::vector<PianoNote> measured = {{33, 110.0, 2 * typicalInharmonicity(33), {}},
                                             {69, 880.0, 4 * typicalInharmonicity(69), {}}};
    const auto curve = stretchCurve(measured);
    auto ratio = [&](int32_t note) { return curve[pianoKey(note) - 1].inharmonicity / typicalInharmonicity(note); };
    EXPECT_NEAR(ratio(33), 2.0, 1e-9);
    EXPECT_TRUE(curve[pianoKey(33) - 1].measured);
    EXPECT_FALSE(curve[pianoKey(34) - 1].measured);
    EXPECT_NEAR(ratio(69), 4.0, 1e-9);
    // Note 51 is midway between 33 and 69, so the factor is the geometric mean sqrt(2 * 4), about
    // 2.83, not the arithmetic mean 3. Outside the measured notes the nearest factor is held: 2
    // down at note 9, 4 up at note 96.
    EXPECT_NEAR(ratio(51), std::sqrt(8.0), 1e-9);  // halfway, in log
    EXPECT_NEAR(ratio(9), 2.0, 1e-9);
    EXPECT_NEAR(ratio(96), 4.0, 1e-9);
    const std::vector<PianoNote> harmonic = {{57, 440.0, 0.0, {}}};  // B 0 is no measurement
    EXPECT_NEAR(stretchCurve(harmonic)[0].inharmonicity, typicalInharmonicity(9), 1e-15);
}

TEST(PianoFile, WritesAndReadsBackEveryField) {
    // The notes are given high to low and must come back low to high. The values have no more
    // digits than the file keeps, four decimals in both columns, so they survive the round trip.
    const std::vector<PianoNote> notes = {{85, 2217.4612, 3.25e-3, {1, 2}}, {9, 27.5012, 4.12e-4, {1, 2, 3, 4, 5, 16}}};
    const std::string text = formatPianoFile(notes);
    EXPECT_NE(text.find("\nA0   27.5012 4.1200e-04 1,2,3,4,5,16\n"), std::string::npos) << text;
    // Starting with some text shows that a successful parse clears the error.
    std::string error = "x";
    const std::vector<PianoNote> back = parsePianoFile(text, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].note, 9);
    EXPECT_EQ(back[1].note, 85);
    EXPECT_DOUBLE_EQ(back[1].fundamentalHz, 2217.4612);
    EXPECT_DOUBLE_EQ(back[1].inharmonicity, 3.25e-3);
    EXPECT_EQ(back[0].partials, (std::vector<int>{1, 2, 3, 4, 5, 16}));
}

TEST(PianoFile, NamesTheFirstBadLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"A0 27.5 1e-4\n# fine\n\nH2 1 1e-4\n", "line 4: \"H2\" is not a note from A0 to C8"},
        {"A0 27.5\n", "line 1: expected: note f0 B [partials]"},
        {"A0 -3 1e-4\n", "line 1: \"-3\" is not a frequency in Hz"},
        {"A0 27.5 0.5\n", "line 1: \"0.5\" is not an inharmonicity from 0 to 0.1"},
        {"A0 27.5 1e-4 1,,2\n", "line 1: \"1,,2\" is not a list of partial numbers like 1,2,3"},
        {"A0 27.5 nan\n", "line 1: \"nan\" is not an inharmonicity from 0 to 0.1"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(parsePianoFile(c.text, error).empty()) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // When a note appears twice the later line wins, so 27.6 remains. A carriage return and a
    // comment after the values are both tolerated.
    const auto twice = parsePianoFile("A0 27.5 1e-4\r\nA0 27.6 2e-4 # again\n", error);
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_DOUBLE_EQ(twice[0].fundamentalHz, 27.6);
}

}  // namespace
}  // namespace lumo::core
