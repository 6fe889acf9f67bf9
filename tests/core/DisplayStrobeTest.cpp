#include "core/DisplayStrobe.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

TEST(DisplayStrobeTarget, FollowsTheDeviationStandsStillInTuneAndIsCapped) {
    struct Row {
        double hz, cents, speed;
    } rows[] = {
        {1.0, 3.9, 1.0},
        {-5.0, -19.4, -5.0},
        {0.05, 0.0207, 0.05},  // C8, a twentieth of a hertz: still moving
        {0.001, 0.0099, 0.0},  // inside the still band
        {-0.001, -0.0099, 0.0},
        {27.5, 105.0, 27.5},
        {40.0, 16.4, kStrobeMaxSpeedHz},
        {-40.0, -16.4, -kStrobeMaxSpeedHz},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0},
        {1.0, std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const Row& r : rows) EXPECT_EQ(strobeTargetSpeedHz(r.hz, r.cents), r.speed) << r.hz << " Hz";
    // Below half a period per frame: the direction never reverses by aliasing.
    EXPECT_LT(kStrobeMaxSpeedHz * kStrobeFrameSeconds, 0.5);
}

// The phase at every frame of `seconds` at 60 frames per second, after a
// reading at time 0 and, optionally, more at the block rate.
std::vector<double> framePhases(DisplayStrobe& s, double seconds) {
    std::vector<double> cycles;
    for (double t = 0; t <= seconds; t += kStrobeFrameSeconds) cycles.push_back(s.advanceTo(t));
    return cycles;
}

TEST(DisplayStrobe, GlidesToTheSpeedOverOneBlockThenMovesAtIt) {
    for (double hz : {0.05, 1.0, 5.0, 13.75, 27.5, -13.75}) {
        DisplayStrobe s;
        s.advanceTo(0.0);
        s.measure(0.0, hz, 50.0 * (hz > 0 ? 1 : -1));
        const std::vector<double> c = framePhases(s, 1.0);
        // Every frame moves, the right way, never faster than the target.
        for (size_t i = 1; i < c.size(); ++i) {
            const double step = c[i] - c[i - 1];
            EXPECT_GT(step * hz, 0.0) << hz << " Hz, frame " << i;
            EXPECT_LE(std::fabs(step), std::fabs(hz) * kStrobeFrameSeconds * (1 + 1e-9));
        }
        // After the glide, exactly the deviation's speed.
        const size_t settled = size_t(std::ceil(kStrobeGlideSeconds / kStrobeFrameSeconds)) + 1;
        for (size_t i = settled + 1; i < c.size(); ++i)
            EXPECT_NEAR((c[i] - c[i - 1]) / kStrobeFrameSeconds, hz, 1e-6 * std::fabs(hz)) << hz;
        // The glide's distance: half the speed over its length.
        EXPECT_NEAR(s.cycles(), hz * (c.size() - 1) * kStrobeFrameSeconds - hz * kStrobeGlideSeconds / 2,
                    1e-9 * std::fabs(hz) + 1e-12);
    }
}

TEST(DisplayStrobe, ABlockCorrectionChangesTheSpeedButNeverMovesThePhaseAtOnce) {
    DisplayStrobe s;
    s.advanceTo(0.0);
    s.measure(0.0, 10.0, 40.0);
    const double before = s.advanceTo(0.5);
    s.measure(0.5, -10.0, -40.0);
    EXPECT_EQ(s.cycles(), before);               // no jump at the correction
    EXPECT_NEAR(s.speedHzAt(0.5), 10.0, 1e-12);  // the speed carries on...
    EXPECT_NEAR(s.speedHzAt(0.5 + kStrobeGlideSeconds / 2), 0.0, 1e-9);  // ...and turns
    EXPECT_NEAR(s.speedHzAt(0.5 + kStrobeGlideSeconds), -10.0, 1e-12);
    // Frame to frame the phase changes by at most the faster speed's step.
    double last = before;
    for (double t = 0.5; t < 1.0; t += kStrobeFrameSeconds) {
        const double c = s.advanceTo(t);
        EXPECT_LE(std::fabs(c - last), 10.0 * kStrobeFrameSeconds + 1e-12);
        last = c;
    }
}

TEST(DisplayStrobe, InTuneAndStoppedItStandsStill) {
    DisplayStrobe s;
    s.advanceTo(0.0);
    s.measure(0.0, 0.0009, 0.002);
    for (double c : framePhases(s, 1.0)) EXPECT_EQ(c, 0.0);
    s.measure(1.0, 5.0, 20.0);
    s.advanceTo(2.0);
    s.stop(2.0);
    const double at = s.cycles();
    s.advanceTo(3.0);
    EXPECT_EQ(s.cycles(), at);
    // A clock that goes back moves nothing either.
    s.measure(3.0, 5.0, 20.0);
    s.advanceTo(2.5);
    EXPECT_EQ(s.cycles(), at);
    EXPECT_GE(s.phase(), 0.0);
    EXPECT_LT(s.phase(), 1.0);
}

// The synthetic pattern: two periods across the view, half of each lit, moving
// right as the phase grows.
TEST(DisplayStrobePattern, TwoBarsOfHalfAPeriodThatMoveRightAsThePhaseGrows) {
    const int32_t W = 400;
    auto slices = [&](double phase) {
        std::vector<StrobeSlice> out;
        forEachDisplayStrobeSlice(phase, W, [&](const StrobeSlice& s) { out.push_back(s); });
        return out;
    };
    double litColumns = 0;
    for (const StrobeSlice& s : slices(0.1)) litColumns += s.run;
    EXPECT_NEAR(litColumns, W / 2, 2);
    const std::vector<StrobeSlice> a = slices(0.1), b = slices(0.15);
    ASSERT_GE(a.size(), 2u);
    ASSERT_EQ(a.size(), b.size());
    // A twentieth of a period is a fortieth of the view: 10 columns to the right.
    EXPECT_EQ(b[1].runStart - a[1].runStart, 10.0);
    // A whole period later the pattern is the same.
    EXPECT_EQ(slices(1.1), a);
    EXPECT_TRUE(slices(0.3).size() >= 2u);
    std::vector<StrobeSlice> none;
    forEachDisplayStrobeSlice(0.0, 0, [&](const StrobeSlice& s) { none.push_back(s); });
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace lumo::core
