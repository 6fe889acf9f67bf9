/*
 * Checks a level meter from sample block to lights: peakMagnitude finds the largest magnitude,
 * levelNumber puts it on a logarithmic whole-number scale, and levelLights turns a level and a
 * held level into eight colours. LevelMeterState adds time: the caller sets level, then calls step
 * with the current time, and gets lights back when the shown values change. Within a step the hold
 * first rises to the level, then the lights are compared with those last shown, and an expired
 * hold is released last. A release therefore becomes visible one step later at the earliest.
 */
#include "core/LevelMeter.h"
#include "NamedCase.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

using L = LevelLight;
constexpr L G = L::Gray, N = L::Green, Y = L::Yellow, R = L::Red;

TEST(LevelPeak, LargestMagnitude) {
    const std::vector<float> block = {0.1f, -0.7f, 0.3f, 0.69f};
    EXPECT_EQ(peakMagnitude(block.data(), 4), 0.7f);
    EXPECT_EQ(peakMagnitude(nullptr, 0), 0.0f);
    const std::vector<float> silence(32, 0.0f);
    EXPECT_EQ(peakMagnitude(silence.data(), 32), 0.0f);
}

TEST(LevelPeak, NaNAndNegativeZeroNeverReplaceThePeak) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN stands first, between and last, because comparisons with it are false: a peak search
    // could either skip it or get stuck on it. Negating it covers the other sign bit.
    const std::vector<float> block = {nan, 0.25f, nan, -nan, -0.5f, nan};
    EXPECT_EQ(peakMagnitude(block.data(), 6), 0.5f);
    const std::vector<float> onlyNaN(8, nan);
    EXPECT_EQ(peakMagnitude(onlyNaN.data(), 8), 0.0f);
    EXPECT_EQ(levelNumber(peakMagnitude(onlyNaN.data(), 8)), 0);
    const float negativeZero = -0.0f;
    // -0.0 compares equal to 0.0, so the sign bit has to be read to see that the result is
    // positive zero.
    EXPECT_FALSE(std::signbit(peakMagnitude(&negativeZero, 1)));
}

struct LevelCase {
    float peak;
    int32_t level;
};
// Nine significant digits tell different floats apart, so 0.99999 and 1 stay distinct in messages.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << "peak " << std::setprecision(9) << c.peak; }
class LevelFormula : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelFormula, WorkedExamples) { EXPECT_EQ(levelNumber(GetParam().peak), GetParam().level); }

// A tenfold drop in the peak costs 20 and halving it about 6: 0.1, 0.01 and 0.001 give 75, 55 and
// 35. The fraction is cut off, so 0.99999 still gives 95, and 1.0 gives 96, where the last light
// turns red.
INSTANTIATE_TEST_SUITE_P(
    WorkedFigures, LevelFormula,
    ::testing::Values(LevelCase{0.0f, 0}, LevelCase{1.0f, 96}, LevelCase{0.99f, 95}, LevelCase{0.5f, 89},
                      LevelCase{0.25f, 83}, LevelCase{0.1f, 75}, LevelCase{0.01f, 55}, LevelCase{0.001f, 35},
                      LevelCase{0.0001f, 15}, LevelCase{2.0f, 102}, LevelCase{0.99999f, 95}, LevelCase{0.9f, 95},
                      LevelCase{0.0891f, 74},
                      // n = 1 gives -0.33, truncated toward zero to 0, not -1.
                      LevelCase{1.0f / 65535.0f, 0}, LevelCase{0.5f / 65535.0f, 0}));

// Beyond the int32 range n saturates: the level stays defined and monotonic.
INSTANTIATE_TEST_SUITE_P(Saturation, LevelFormula,
                         ::testing::Values(LevelCase{32767.0f, 186}, LevelCase{32768.0f, 186},
                                           LevelCase{1.0e30f, 186},
                                           LevelCase{std::numeric_limits<float>::infinity(), 186},
                                           LevelCase{std::numeric_limits<float>::max(), 186}));

TEST(LevelFormula, NeverDecreasesWithThePeak) {
    // Starting from 0 also rules out negative levels. The 1% steps then run from silence to well
    // past 32768, where the level has stopped at 186.
    int32_t previous = 0;
    for (double peak = 1.0e-6; peak < 1.0e6; peak *= 1.01) {
        const int32_t level = levelNumber(static_cast<float>(peak));
        EXPECT_GE(level, previous) << peak;
        previous = level;
    }
}

// The threshold table: the level from which each light is lit green, and the
// held levels for which it carries the marker.
struct LightRow {
    int32_t greenFrom;
    int32_t markerFrom;
    int32_t markerTo;  // inclusive
};
// The marker ranges join without gap or overlap from 75 to 95, so a hold in that span marks
// exactly one light. From 96 up the last light is red instead, which the tests below handle apart
// from the table.
constexpr LightRow kLightTable[8] = {{75, 75, 77}, {78, 78, 79}, {80, 80, 82}, {83, 83, 85},
                                     {86, 86, 87}, {88, 88, 90}, {91, 91, 93}, {94, 94, 95}};

TEST(LevelLights, BarFollowsTheThresholdTable) {
    for (int32_t level = -5; level <= 130; ++level) {
        const LevelLights lights = levelLights(level, 0);
        for (int i = 0; i < 8; ++i) {
            L want = level >= kLightTable[i].greenFrom ? N : G;
            if (i == 7 && level >= 96) want = R;
            EXPECT_EQ(lights[i], want) << "level " << level << " light " << i;
        }
    }
}

TEST(LevelLights, MarkerFollowsTheThresholdTable) {
    for (int32_t hold = -5; hold <= 130; ++hold) {
        const LevelLights lights = levelLights(0, hold);
        for (int i = 0; i < 8; ++i) {
            L want = hold >= kLightTable[i].markerFrom && hold <= kLightTable[i].markerTo ? Y : G;
            if (i == 7 && hold >= 96) want = R;
            EXPECT_EQ(lights[i], want) << "hold " << hold << " light " << i;
        }
    }
}

struct LightsCase : lumo::test::NamedCase {
    int32_t level;
    int32_t hold;
    LevelLights lights;
};
class LevelLightCases : public ::testing::TestWithParam<LightsCase> {};

TEST_P(LevelLightCases, Images) {
    EXPECT_EQ(levelLights(GetParam().level, GetParam().hold), GetParam().lights);
}

// The marker replaces green on its own light: level 86 lights 0 to 4, and hold 86 turns light 4
// yellow. On the last light, red at 96 or more wins over both.
INSTANTIATE_TEST_SUITE_P(
    WorkedFigures, LevelLightCases,
    ::testing::Values(LightsCase{"Silence", 0, 0, {G, G, G, G, G, G, G, G}},
                      LightsCase{"FullScale", 96, 0, {N, N, N, N, N, N, N, R}},
                      LightsCase{"PointNine", 95, 0, {N, N, N, N, N, N, N, N}},
                      LightsCase{"TwoPointZero", 102, 0, {N, N, N, N, N, N, N, R}},
                      LightsCase{"PointOne", 75, 0, {N, G, G, G, G, G, G, G}},
                      LightsCase{"Level74", 74, 0, {G, G, G, G, G, G, G, G}},
                      LightsCase{"Hold75", 0, 75, {Y, G, G, G, G, G, G, G}},
                      LightsCase{"Hold94", 0, 94, {G, G, G, G, G, G, G, Y}},
                      LightsCase{"Hold96", 0, 96, {G, G, G, G, G, G, G, R}},
                      LightsCase{"Level86Hold86", 86, 86, {N, N, N, N, Y, G, G, G}},
                      LightsCase{"Level80Hold95", 80, 95, {N, N, N, G, G, G, G, Y}},
                      LightsCase{"Level99Hold99", 99, 99, {N, N, N, N, N, N, N, R}},
                      LightsCase{"ExtremeLevels", INT32_MAX, INT32_MIN, {N, N, N, N, N, N, N, R}}),
    lumo::test::CaseName());

TEST(LevelLights, ImageNames) {
    EXPECT_STREQ(levelLightImageName(G), "gray16x16");
    EXPECT_STREQ(levelLightImageName(N), "green16x16");
    EXPECT_STREQ(levelLightImageName(Y), "yellow16x16");
    EXPECT_STREQ(levelLightImageName(R), "red16x16");
}

TEST(LevelHold, ShowRecordsTheShownValues) {
    LevelMeterState state;
    state.level = 86;
    state.holdLevel = 90;
    EXPECT_EQ(state.show(), levelLights(86, 90));
    EXPECT_EQ(state.shownLevel, 86);
    EXPECT_EQ(state.shownHoldLevel, 90);
}

TEST(LevelHold, BindingShowsAllDark) {
    LevelMeterState state;
    EXPECT_EQ(state.show(), (LevelLights{G, G, G, G, G, G, G, G}));
}

// One block of the update cycle: level, time stamp, and what must follow.
struct HoldStep {
    // The "after" values describe the state once step(t) has returned; redraw says whether step
    // handed back lights.
    double t;
    int32_t level;
    int32_t holdAfter;
    double releaseAfter;
    bool redraw;
    int32_t shownHold;  // shownHoldLevel after the step
};

TEST(LevelHold, WorkedTimingSequence) {
    // At 0.0 the hold rises to 90, to be released one second later. At 0.5 the lower level leaves
    // it alone. At 1.05 that time has passed, so the hold drops to 0 and a new time is set, but
    // the comparison before it still saw 80 and 90, as shown. At 1.12 level 80 exceeds 0 and
    // becomes the hold.
    const HoldStep steps[] = {
        {0.0, 90, 90, 1.0, true, 90},
        {0.5, 80, 90, 1.0, true, 90},
        {1.05, 80, 0, 2.05, false, 90},  // released; the lights still show 90
        {1.12, 80, 80, 2.12, true, 80},
    };
    LevelMeterState state;
    for (const HoldStep& s : steps) {
        state.level = s.level;
        const auto lights = state.step(s.t);
        EXPECT_EQ(lights.has_value(), s.redraw) << "t = " << s.t;
        EXPECT_EQ(state.holdLevel, s.holdAfter) << "t = " << s.t;
        EXPECT_EQ(state.holdReleaseTime, s.releaseAfter) << "t = " << s.t;
        EXPECT_EQ(state.shownHoldLevel, s.shownHold) << "t = " << s.t;
    }
    // The last redraw: light 2 yellow on top of green lights 0 and 1.
    state.level = 80;
    state.holdLevel = 80;
    EXPECT_EQ(state.show(), (LevelLights{N, N, Y, G, G, G, G, G}));
}

TEST(LevelHold, LightsOfAStepShowTheHoldFromBeforeARelease) {
    LevelMeterState state;
    state.level = 90;
    state.step(0.0);
    state.level = 80;
    // Both things happen in one step: the lights are built with hold 90, and then the hold is
    // cleared.
    const auto lights = state.step(1.5);  // lower level and past the release time
    ASSERT_TRUE(lights.has_value());
    EXPECT_EQ(*lights, levelLights(80, 90));
    EXPECT_EQ(state.holdLevel, 0);
}

TEST(LevelHold, SameLevelTwiceDoesNotRedraw) {
    LevelMeterState state;
    state.level = 85;
    EXPECT_TRUE(state.step(0.0).has_value());
    // The hold is renewed, but level and hold equal what is already shown, so the optional comes
    // back empty.
    EXPECT_FALSE(state.step(0.07).has_value());
}

TEST(LevelHold, EqualLevelRenewsTheHoldTime) {
    LevelMeterState state;
    state.level = 88;
    state.step(0.0);
    state.step(0.9);
    // Written as a sum so that the exact comparison sees the same double rounding as adding one
    // second to the time stamp.
    EXPECT_EQ(state.holdReleaseTime, 0.9 + 1.0);
    state.step(1.5);  // not released: 1.5 < 1.9
    EXPECT_EQ(state.holdLevel, 88);
}

TEST(LevelHold, FirstBlockAfterBindingRenewsRatherThanReleases) {
    LevelMeterState state;
    state.show();
    state.level = 0;
    // show() has recorded 0 and 0, so a silent block changes nothing visible. Level 0 equals the
    // hold of 0, which counts as a renewal and moves the release to 5 + 1.
    EXPECT_FALSE(state.step(5.0).has_value());
    EXPECT_EQ(state.holdReleaseTime, 6.0);
}

TEST(LevelHold, ReleaseFallsOnTheFourteenthBlockAndShowsOnTheFifteenth) {
    // Blocks come about 0.0727 s apart and the hold runs out at 1.0. Block 13 at 0.945 keeps it,
    // block 14 at 1.018 releases it, and block 15 takes level 80 as the new hold.
    const double spacing = 3207.0 / 44100.0;
    LevelMeterState state;
    state.level = 90;
    state.step(0.0);
    state.level = 80;
    state.step(spacing);  // the lights now show level 80 with hold 90
    for (int block = 2; block <= 15; ++block) {
        const auto lights = state.step(block * spacing);
        if (block < 14) {
            EXPECT_EQ(state.holdLevel, 90) << block;
            EXPECT_FALSE(lights.has_value()) << block;
        } else if (block == 14) {
            EXPECT_EQ(state.holdLevel, 0);
            EXPECT_FALSE(lights.has_value());
        } else {
            EXPECT_EQ(state.holdLevel, 80);
            ASSERT_TRUE(lights.has_value());
            EXPECT_EQ(*lights, levelLights(80, 80));
        }
    }
}

// A steady block in the cycle: the hold rises to the level first, so the
// marker sits on the top lit light.
TEST(LevelHold, SteadyBlockShowsItsOwnMarker) {
    struct Case {
        float peak;
        LevelLights lights;
    };
    // The peaks give levels 95, 75 and 96: the marker lands on the last light, on the first light,
    // or gives way to red.
    for (const Case& c : {Case{0.9f, {N, N, N, N, N, N, N, Y}}, Case{0.1f, {Y, G, G, G, G, G, G, G}},
                          Case{1.0f, {N, N, N, N, N, N, N, R}}}) {
        LevelMeterState state;
        state.level = levelNumber(c.peak);
        const auto lights = state.step(0.0);
        ASSERT_TRUE(lights.has_value());
        EXPECT_EQ(*lights, c.lights) << c.peak;
    }
}

}  // namespace
}  // namespace lumo::core
