/*
 * Checks how a pitch deviation in semitones drives a tuning meter: it is turned into whole or
 * tenth cents, those pick three dots, and placeNeedle picks a needle image and its left edge. Dots
 * and needle use separate limits, so at 3 cents the middle dot is still green while the needle
 * already shows Tuning. The scale has four units per cent around 202 and stops at 49 cents on
 * either side.
 */
#include "core/NeedleGeometry.h"
#include "NamedCase.h"

#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "FloatBits.h"

namespace lumo::core {
namespace {

using lumo::test::sameBits;

using D = DotImage;
using N = NeedleImage;

struct MeterCase : lumo::test::NamedCase {
    float deviation;
    int32_t cents;
    MeterLights lights;
    NeedleImage needle;
    float standsAt;  // x + w/2
};
class NeedleCases : public ::testing::TestWithParam<MeterCase> {};

TEST_P(NeedleCases, WorkedFigures) {
    const MeterCase& c = GetParam();
    const int32_t cents = centsFromDeviation(c.deviation);
    EXPECT_EQ(cents, c.cents);
    EXPECT_EQ(meterLights(cents), c.lights);
    // Odd widths make half the width a fraction, 4.5 or 8.5, which shows that the needle is
    // centred without rounding to whole units. Width 0 gives standsAt itself.
    for (double width : {0.0, 9.0, 10.0, 17.0}) {
        const NeedlePlacement p = placeNeedle(static_cast<float>(cents), kDefaultNeedleThreshold, width);
        EXPECT_EQ(p.image, c.needle) << width;
        EXPECT_TRUE(sameBits(p.x, static_cast<float>(c.standsAt - width / 2))) << width;
        EXPECT_EQ(p.y, 3.0f);
    }
}

// standsAt is cents * 4 + 202, so 2 cents gives 210. -50 is held at -49 and gives 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeedleCases,
    ::testing::Values(MeterCase{"Sharp003", 0.03f, 2, {D::Gray24, D::Green28, D::Red24}, N::InTune, 210.0f},
                      MeterCase{"Flat0035", -0.035f, -3, {D::Red24, D::Green28, D::Gray24}, N::Tuning, 190.0f},
                      MeterCase{"Sharp029", 0.29f, 28, {D::Gray24, D::Blue28, D::Red24}, N::Tuning, 314.0f},
                      MeterCase{"Sharp049", 0.49f, 49, {D::Gray24, D::Blue28, D::Red24}, N::OutOfTune, 398.0f},
                      MeterCase{"FlatHalf", -0.5f, -50, {D::Red24, D::Blue28, D::Gray24}, N::OutOfTune, 6.0f},
                      MeterCase{"Sharp048", 0.485f, 48, {D::Gray24, D::Blue28, D::Red24}, N::Tuning, 394.0f},
                      MeterCase{"Flat048", -0.485f, -48, {D::Red24, D::Blue28, D::Gray24}, N::Tuning, 10.0f},
                      MeterCase{"Flat0009", -0.009f, 0, {D::Gray24, D::Green28, D::Gray24}, N::InTune, 202.0f},
                      MeterCase{"Sharp004", 0.04f, 3, {D::Gray24, D::Green28, D::Red24}, N::Tuning, 214.0f},
                      MeterCase{"Flat002", -0.025f, -2, {D::Red24, D::Green28, D::Gray24}, N::InTune, 194.0f}),
    lumo::test::CaseName());

TEST(NeedleCents, TruncatesTowardZeroInDouble) {
    // Multiplied as a float, 0.29f * 100 would round to 29. In double it stays near 28.999999 and
    // is cut to 28.
    EXPECT_EQ(centsFromDeviation(0.29f), 28);  // 0.2899999917 as a float
    EXPECT_EQ(centsFromDeviation(-0.29f), -28);
    EXPECT_EQ(centsFromDeviation(0.0099999f), 0);
    // Floats just below a whole cent stay below it when widened first.
    EXPECT_EQ(centsFromDeviation(0.01f), 0);  // 0.0099999998
    EXPECT_EQ(centsFromDeviation(0.04f), 3);  // 0.0399999991
    EXPECT_EQ(centsFromDeviation(0.5f), 50);
}

TEST(NeedleTenths, RoundHalfAwayFromZeroAndLightByTheSameBand) {
    struct Row {
        float deviation;
        // In tenths of a cent, a thousandth of a semitone, so 0.047 gives 47. The middle dot is
        // green up to 30 inclusive on either side, and a side dot turns red as soon as the rounded
        // number is not 0.
        int32_t tenths;
        MeterLights lights;
    } rows[] = {
        {0.047f, 47, {D::Gray24, D::Blue28, D::Red24}},     // +4.7, which whole cents cut to +4
        {0.009f, 9, {D::Gray24, D::Green28, D::Red24}},     // +0.9, not ±0
        {-0.0004f, 0, {D::Gray24, D::Green28, D::Gray24}},  // rounds to ±0.0
        {-0.0005f, -1, {D::Red24, D::Green28, D::Gray24}},  // half away from zero
        {0.03f, 30, {D::Gray24, D::Green28, D::Red24}},     // the band's edge is in
        {-0.0305f, -31, {D::Red24, D::Blue28, D::Gray24}},
        {0.196f, 196, {D::Gray24, D::Blue28, D::Red24}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(tenthsFromDeviation(r.deviation), r.tenths) << r.deviation;
        EXPECT_EQ(meterLightsOfTenths(r.tenths), r.lights) << r.deviation;
    }
    EXPECT_EQ(tenthsFromDeviation(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(tenthsFromDeviation(std::numeric_limits<float>::infinity()), INT32_MAX);
}

TEST(NeedleCents, BeyondTheIntRangeSaturates) {
    // Converting a float outside the int32 range is undefined in C++, so such values must be
    // caught before the conversion. NaN has no side to saturate to and becomes 0.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(centsFromDeviation(inf), INT32_MAX);
    EXPECT_EQ(centsFromDeviation(-inf), INT32_MIN);
    EXPECT_EQ(centsFromDeviation(1.0e30f), INT32_MAX);
    EXPECT_EQ(centsFromDeviation(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(meterLights(INT32_MAX).sharp, D::Red24);
    EXPECT_EQ(placeNeedle(static_cast<float>(INT32_MIN), 3, 0.0).image, N::OutOfTune);
}

TEST(NeedlePlacement, ScaleEdges) {
    struct Case {
        float cent;
        NeedleImage image;
        float standsAt;
    };
    for (const Case c : {Case{48.0f, N::Tuning, 394.0f}, Case{-48.0f, N::Tuning, 10.0f},
                         Case{49.0f, N::OutOfTune, 398.0f}, Case{-49.0f, N::OutOfTune, 6.0f},
                         Case{1000.0f, N::OutOfTune, 398.0f}, Case{-3.0f, N::Tuning, 190.0f},
                         Case{3.0f, N::Tuning, 214.0f}, Case{2.0f, N::InTune, 210.0f}, Case{0.0f, N::InTune, 202.0f},
                         // Fractions count by their whole part but stand where they are.
                         Case{48.9f, N::Tuning, 48.9f * 4.0f + 202.0f}, Case{-2.5f, N::InTune, 192.0f}}) {
        // Width 8 puts x 4 below standsAt. 48.9 counts as 48, so the image stays Tuning, but the
        // needle stands at 48.9 * 4 + 202 = 397.6.
        const NeedlePlacement p = placeNeedle(c.cent, kDefaultNeedleThreshold, 8.0);
        EXPECT_EQ(p.image, c.image) << c.cent;
        EXPECT_TRUE(sameBits(p.x, c.standsAt - 4.0f)) << c.cent;
    }
}

TEST(NeedlePlacement, ThresholdChoosesTheInTuneNeedle) {
    // Whole cents must be strictly below the threshold: 5 < 6 is in tune, 6 < 6 is not. With a
    // threshold of 0 or less not even a perfect pitch qualifies.
    EXPECT_EQ(placeNeedle(5.0f, 6, 0.0).image, N::InTune);
    EXPECT_EQ(placeNeedle(6.0f, 6, 0.0).image, N::Tuning);
    EXPECT_EQ(placeNeedle(0.0f, 0, 0.0).image, N::Tuning);
    EXPECT_EQ(placeNeedle(0.0f, INT32_MIN, 0.0).image, N::Tuning);
}

TEST(NeedlePlacement, NaNStandsAtZero) {
    const NeedlePlacement p = placeNeedle(std::numeric_limits<float>::quiet_NaN(), 3, 10.0);
    EXPECT_EQ(p.image, N::InTune);
    // NaN is treated as 0 cents: the centre 202 less half of width 10 is 197.
    EXPECT_EQ(p.x, 197.0f);
}

TEST(NeedleImages, Names) {
    EXPECT_STREQ(needleImageName(N::InTune), "intuneneedle");
    EXPECT_STREQ(needleImageName(N::Tuning), "tuningneedle");
    EXPECT_STREQ(needleImageName(N::OutOfTune), "outtuneneedle");
    EXPECT_STREQ(dotImageName(D::Gray24), "gray24x24");
    EXPECT_STREQ(dotImageName(D::Red24), "red24x24");
    EXPECT_STREQ(dotImageName(D::Green28), "green28x28");
    EXPECT_STREQ(dotImageName(D::Blue28), "blue28x28");
    EXPECT_STREQ(dotImageName(D::Gray28), "gray28x28");
}

}  // namespace
}  // namespace lumo::core
