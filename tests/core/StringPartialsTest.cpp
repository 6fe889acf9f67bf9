// The string analyser on synthetic struck strings of known f0 and B, and the
// fit it rests on.
#include "core/StringPartials.h"

#include "core/StretchCurve.h"

#include "SyntheticString.h"

#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

using testing::SyntheticString;

double cents(double hz, double truth) { return 1200.0 * std::log2(hz / truth); }
double noteHz(int note) { return 440.0 * std::exp2((note - 57) / 12.0); }  // A4 = 57

// One second from 0.35 s after the onset, as `analyze` and `piano measure` look
// at a note, with a typical piano's B as the guess, as they give it (far from
// the string's for most cases here).
StringMeasurement measureString(const SyntheticString& s, double rate, double expectedHz) {
    // Rendering 1.35 s and skipping the first 0.35 s leaves one second; at 48000 Hz the stretch
    // starts at sample 16800.
    const std::vector<float> audio = testing::renderString(s, rate, 1.35);
    const std::size_t from = static_cast<std::size_t>(0.35 * rate);
    StringAnalyzer analyzer(rate);
    StringSearch search;
    search.expectedHz = expectedHz;
    // Turns the frequency back into the nearest note number, the inverse of noteHz: 55 Hz is 12 *
    // log2(1/8) = -36 semitones from A4, so note 21.
    search.inharmonicityGuess = typicalInharmonicity(int32_t(std::lround(12.0 * std::log2(expectedHz / 440.0))) + 57);
    return analyzer.measure(audio.data() + from, audio.size() - from, search);
}

TEST(StringAnalyzer, MeasuresF0BAndPartialsOfStruckStringsAtEveryRate) {
    const double rates[] = {8000, 22050, 44100, 48000, 96000, 192000};
    const int notes[] = {9, 33, 48, 69, 96};  // A0, A2, C4, A5, C8
    const double inharmonicities[] = {1e-5, 4e-4, 1e-3};
    for (double rate : rates)
        for (int note : notes)
            for (double b : inharmonicities) {
                SyntheticString s;
                // The offset keeps the target and the truth apart, so returning the expected
                // frequency unchanged would miss the 0.05 cent tolerance by far.
                s.fundamentalHz = noteHz(note) * std::exp2(7.0 / 1200.0);  // 7 cents sharp of the note
                s.inharmonicity = b;
                s.seed = static_cast<uint32_t>(note);
                const std::string where = std::to_string(int(rate)) + " Hz, note " + std::to_string(note) +
                                          ", B " + std::to_string(b);
                const StringMeasurement m = measureString(s, rate, noteHz(note));
                // Among these cases only C8 at 8000 Hz gets here: about 4186 Hz against a limit of
                // 0.45 * 8000 = 3600 Hz.
                if (s.fundamentalHz >= 0.45 * rate) {
                    EXPECT_FALSE(m.found) << where;  // nothing of it below the rate's band
                    continue;
                }
                ASSERT_TRUE(m.found) << where;
                EXPECT_NEAR(cents(m.fit.fundamentalHz, s.fundamentalHz), 0.0, 0.05) << where;
                for (const MeasuredPartial& p : m.partials)
                    EXPECT_NEAR(cents(p.hz, testing::syntheticPartialHz(s, p.number)), 0.0, 0.05) << where << ", partial " << p.number;
                // The inharmonicity is checked only if the third partial fits into the band. For
                // C8 at 22050 Hz it lies above 12500 Hz while the limit is 9922.5 Hz, so only the
                // frequencies are checked there.
                if (syntheticPartialHz(s, 3) < 0.45 * rate) {
                    EXPECT_TRUE(m.fit.inharmonicityMeasured) << where;
                    EXPECT_NEAR(m.fit.inharmonicity / b, 1.0, 0.02) << where;
                    EXPECT_NE(m.partial(3), nullptr) << where;
                }
            }
}

TEST(StringAnalyzer, FindsTheStringWhereTheFundamentalIsWeakOrFarFromTheTarget) {
    struct Case {
        // A factor of 0.03 is about -30 dB, applied to the 0.5 taken as the level of partial 2.
        // The offsets move the 55 Hz string to about 47.6 Hz and 75.6 Hz, while the search still
        // starts from 55 Hz.
        const char* what;
        double fundamentalGain, offsetCents;
    } cases[] = {
        {"fundamental 30 dB under partial 2", 0.5 * 0.03, 0.0},
        {"string 250 cents flat of the target", 1.0, -250.0},
        {"string 550 cents sharp, weak fundamental", 0.05, 550.0},
    };
    for (const Case& c : cases)
        for (double rate : {22050.0, 48000.0}) {
            SyntheticString s;
            s.fundamentalHz = 55.0 * std::exp2(c.offsetCents / 1200.0);
            s.fundamentalGain = c.fundamentalGain;
            const StringMeasurement m = measureString(s, rate, 55.0);
            ASSERT_TRUE(m.found) << c.what;
            EXPECT_NEAR(cents(m.fit.fundamentalHz, s.fundamentalHz), 0.0, 0.1) << c.what << " at " << rate;
            EXPECT_NEAR(m.fit.inharmonicity / s.inharmonicity, 1.0, 0.02) << c.what << " at " << rate;
        }
}

TEST(StringAnalyzer, TakesNoStringAnOctaveBelowForTheOneLookedFor) {
    for (double rate : {11025.0, 44100.0, 96000.0}) {
        SyntheticString s;
        s.fundamentalHz = 110.0;
        // The even partials of a 110 Hz string, 220, 440, 660 Hz and so on, look like a complete
        // string at 220 Hz. The partials in between must rule that out, and the last check shows
        // that the same string is found when its own pitch is asked for.
        EXPECT_FALSE(measureString(s, rate, 220.0).found) << rate;
        EXPECT_FALSE(measureString(s, rate, 330.0).found) << rate;  // a twelfth: its partials 3, 6, 9...
        EXPECT_TRUE(measureString(s, rate, 110.0).found) << rate;
    }
}

TEST(StringAnalyzer, FindsNothingInSilenceNoiseOrTooShortAStretch) {
    const double rate = 44100;
    StringAnalyzer analyzer(rate);
    StringSearch search;
    search.expectedHz = 110.0;
    std::vector<float> silence(44100, 0.0f);
    EXPECT_FALSE(analyzer.measure(silence.data(), silence.size(), search).found);
    // The fixed seed gives the same noise on each run, so the result does not vary by chance. One
    // analyser serves all three calls, so a measurement must not depend on the one before it.
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    std::vector<float> hiss(44100);
    for (float& v : hiss) v = gauss(random);
    EXPECT_FALSE(analyzer.measure(hiss.data(), hiss.size(), search).found);
    EXPECT_FALSE(analyzer.measure(silence.data(), 8, search).found);
}

TEST(StiffStringFit, RecoversF0AndBFromExactPartialsAndLeavesOutUnusableOnes) {
    const double f0 = 27.5, b = 5e-4;
    std::vector<MeasuredPartial> partials;
    for (int n = 1; n <= 8; ++n) partials.push_back({n, stiffPartialHz(f0, b, n), 1.0 / n});
    // The exact partials are computed from known values, which allows the very tight tolerances
    // below. Partial 9 of this string lies near 250 Hz, so letting the 1000 Hz entry into the fit
    // would throw both results far off.
    partials.push_back({9, 1000.0, 0.0});  // no amplitude: not used
    partials.push_back({10, -1.0, 1.0});   // no frequency: not used
    const StringFit fit = fitStiffString(partials);
    ASSERT_TRUE(fit.valid);
    EXPECT_TRUE(fit.inharmonicityMeasured);
    EXPECT_NEAR(fit.fundamentalHz, f0, 1e-9);
    EXPECT_NEAR(fit.inharmonicity, b, 1e-12);
    EXPECT_LT(fit.rmsCents, 1e-6);

    // One partial cannot settle two unknowns. The fit stays valid but marks the inharmonicity as
    // not measured, and the fundamental is simply the frequency over the partial number, 220 / 2 =
    // 110.
    const MeasuredPartial one[] = {{2, 220.0, 1.0}};
    const StringFit single = fitStiffString(one);
    EXPECT_TRUE(single.valid);
    EXPECT_FALSE(single.inharmonicityMeasured);
    EXPECT_DOUBLE_EQ(single.fundamentalHz, 110.0);
    // With no partials there is nothing to fit, and the result says so through its valid flag.
    EXPECT_FALSE(fitStiffString(std::span<const MeasuredPartial>()).valid);
}

}  // namespace
}  // namespace lumo::core
