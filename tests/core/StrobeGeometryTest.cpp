/*
 * Checks the strobe display's arithmetic from phase to columns. advanceStrobePhase turns an old
 * index, a sample rate, a frequency and a block length into a StrobePhase, and strobeSlices scans
 * the view's columns with that phase and reports the lit ones as (start, width) runs. Several
 * tests place samples through strobeColumnOffset and strobeSampleIndex, so the expected slices are
 * known beforehand. State passes between draws only through the caller, who hands the returned
 * frameIndex to the next call. forEachChangedRun then compares two slice lists and reports where
 * they differ.
 */
#include "core/StrobeGeometry.h"
#include "NamedCase.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FloatBits.h"
#include "StrobeGuardCases.h"

namespace lumo::core {
namespace {

using lumo::test::sameBits;

constexpr uint32_t kL = 3207;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The period is 44100 / 440 = 100.227 samples, so 31 whole periods (3107.045) fit in 3207 and
// 99.955 remain. The index moves by what the remainder lacks of a full period, 100.227 - 99.955 =
// 0.273. The window is two periods, 200.45, truncated to 200.
TEST(StrobePhase, WorkedFiguresAt44100And440) {
    const StrobePhase p = advanceStrobePhase(0.0, 44100.0f, 440.0f, kL);
    ASSERT_TRUE(p.valid);
    EXPECT_TRUE(sameBits(static_cast<float>(p.periodSamples), 100.22727f));
    EXPECT_EQ(p.periodSamples, static_cast<double>(44100.0f / 440.0f));
    EXPECT_EQ(p.wholePeriods, 31);
    EXPECT_NEAR(p.remainderSamples, 99.95457, 1e-5);
    EXPECT_NEAR(p.frameIndex, 0.27271, 1e-5);
    EXPECT_EQ(p.start, 0);
    EXPECT_EQ(p.window, 200);
}

// Twenty steps of about 0.273 reach only 5.5, far from the block's end, so no reduction by the
// length disturbs the differences.
TEST(StrobePhase, AdvancesByTheSameStepEveryDraw) {
    double index = 0.0;
    const StrobePhase first = advanceStrobePhase(index, 44100.0f, 440.0f, kL);
    const double step = first.frameIndex;
    for (int draw = 1; draw <= 20; ++draw) {
        const StrobePhase p = advanceStrobePhase(index, 44100.0f, 440.0f, kL);
        EXPECT_NEAR(p.frameIndex - index, step, 1e-9) << draw;
        index = p.frameIndex;
    }
}

// The start comes from the index passed in, not from the advanced one. It can equal the block
// length, as 3206.6 gives 3207, so a reader must wrap it before indexing; strobeSampleIndex does
// so.
TEST(StrobePhase, StartIsTheOldIndexRoundedHalfAwayFromZero) {
    struct Case {
        double old;
        int32_t start;
    };
    for (const Case c : {Case{0.0, 0}, Case{0.49, 0}, Case{0.5, 1}, Case{1.4999, 1}, Case{2.5, 3}, Case{99.6, 100},
                         Case{3206.6, 3207}})
        EXPECT_EQ(advanceStrobePhase(c.old, 44100.0f, 440.0f, kL).start, c.start) << c.old;
}

// 3206.9 + 0.27271 = 3207.17271 passes the end of the block, and taking off 3207 leaves 0.17271.
// The exact comparison works because the expected value repeats the same double operations in the
// same order.
TEST(StrobePhase, IndexBeyondTheBlockIsReducedByLOnce) {
    const StrobePhase step = advanceStrobePhase(0.0, 44100.0f, 440.0f, kL);
    const double old = 3206.9;
    const StrobePhase p = advanceStrobePhase(old, 44100.0f, 440.0f, kL);
    const double unreduced = (step.periodSamples - step.remainderSamples) + old;
    ASSERT_GT(unreduced, 3207.0);
    EXPECT_EQ(p.frameIndex, unreduced - 3207.0);
    EXPECT_NEAR(p.frameIndex, 0.17271, 1e-5);
    EXPECT_EQ(p.start, 3207);  // read before the advance
}

TEST(StrobePhase, StaysWithinTheBlockOverManyDraws) {
    struct Case {
        float rate, frequency;
        uint32_t length;
    };
    // The last case has a period of 8000 samples against a block of 583, so the bound has to hold
    // even where one period spans many blocks. The upper bound is inclusive: an index equal to the
    // length is allowed.
    for (const Case c : {Case{44100.0f, 440.0f, kL}, Case{44100.0f, 27.5f, kL}, Case{192000.0f, 4186.0f, 13963},
                         Case{44100.0f, 10.0f, kL},  // a period longer than the block
                         Case{8000.0f, 1.0f, 583}}) {
        double index = 0.0;
        for (int draw = 0; draw < 5000; ++draw) {
            const StrobePhase p = advanceStrobePhase(index, c.rate, c.frequency, c.length);
            ASSERT_TRUE(p.valid);
            ASSERT_GE(p.frameIndex, 0.0);
            ASSERT_LE(p.frameIndex, static_cast<double>(c.length)) << c.frequency << " draw " << draw;
            ASSERT_LE(p.window, static_cast<int32_t>(c.length));
            index = p.frameIndex;
        }
    }
}

// The window is the smaller of two truncated periods and the block length. At 27.5 Hz two periods
// are 3207.27 samples, just over the block; with a block of 150 the length wins over 200.
TEST(StrobePhase, WindowIsTwoPeriodsOrTheWholeBlock) {
    EXPECT_EQ(advanceStrobePhase(0.0, 44100.0f, 440.0f, kL).window, 200);
    EXPECT_EQ(advanceStrobePhase(0.0, 44100.0f, 27.5f, kL).window, 3207);   // 2 x 1603.6
    EXPECT_EQ(advanceStrobePhase(0.0, 44100.0f, 4186.0f, kL).window, 21);   // 2 x 10.535
    EXPECT_EQ(advanceStrobePhase(0.0, 44100.0f, 440.0f, 150).window, 150);
}

class StrobeUnusable : public ::testing::TestWithParam<lumo::test::StrobeGuardCase> {};

TEST_P(StrobeUnusable, DrawsNothingAndKeepsThePhase) {
    const lumo::test::StrobeGuardCase& c = GetParam();
    // 12.75 is exact in binary, so the equality below shows that the old index comes back
    // untouched.
    const StrobePhase p = advanceStrobePhase(12.75, c.sampleRateHz, c.frequencyHz, c.samples);
    EXPECT_FALSE(p.valid);
    EXPECT_EQ(p.frameIndex, 12.75);
    // Every sample is lit, so an empty result for a non-zero count must come from the invalid
    // phase. The count passed is 16 rather than the case's own, which keeps the scan within this
    // vector.
    const std::vector<float> block(16, 0.5f);
    EXPECT_TRUE(strobeSlices(block.data(), c.samples == 0 ? 0 : 16, p, 400).empty());
}

INSTANTIATE_TEST_SUITE_P(Guards, StrobeUnusable, ::testing::ValuesIn(lumo::test::kStrobeGuardCases),
                         lumo::test::CaseName());

TEST(StrobeColumns, WorkedOffsetsForFourHundredColumns) {
    struct Case {
        int32_t column;
        int32_t offset;
    };
    // The first argument counts columns from the right edge, so the leftmost column reads the
    // largest offset. Fractions are dropped: column 1 gives 399 x 200 / 400 = 199.5, read as 199,
    // and column 399 gives 0.5, read as 0.
    for (const Case c : {Case{0, 200}, Case{1, 199}, Case{199, 100}, Case{399, 0}})
        EXPECT_EQ(strobeColumnOffset(400 - c.column, 400, 200), c.offset) << c.column;
}

// Truncation goes towards zero, so -3.5 becomes -3 and a negative count can reach strobeSlices,
// which has to accept it. NaN becomes 0 columns.
TEST(StrobeColumns, WidthIsTruncated) {
    EXPECT_EQ(strobeColumns(400.9), 400);
    EXPECT_EQ(strobeColumns(0.99), 0);
    EXPECT_EQ(strobeColumns(-3.5), -3);
    EXPECT_EQ(strobeColumns(std::nan("")), 0);
}

// 3100 + 200 = 3300 wraps to 93, and -7 counts back from the end to 3200. Two INT32_MAX terms need
// a 64-bit sum, and a length of 0 must give 0 instead of a division by zero.
TEST(StrobeColumns, IndexWrapsInsideTheBlock) {
    EXPECT_EQ(strobeSampleIndex(3100, 200, kL), 93u);
    EXPECT_EQ(strobeSampleIndex(3207, 0, kL), 0u);
    EXPECT_EQ(strobeSampleIndex(5, 200, kL), 205u);
    EXPECT_EQ(strobeSampleIndex(-7, 0, kL), 3200u);
    EXPECT_EQ(strobeSampleIndex(INT32_MAX, INT32_MAX, kL), static_cast<uint32_t>((2LL * INT32_MAX) % kL));
    EXPECT_EQ(strobeSampleIndex(10, 10, 0), 0u);
}

StrobePhase phaseAt440(double index = 0.0) { return advanceStrobePhase(index, 44100.0f, 440.0f, kL); }

// No unlit column ends this run, so it has to be closed once the scan is over.
TEST(StrobeSlices, EverySampleLitIsOneSliceAfterTheScan) {
    const std::vector<float> block(kL, 0.0f);  // exactly 0 counts as lit
    EXPECT_EQ(strobeSlices(block.data(), kL, phaseAt440(), 400), (std::vector<StrobeSlice>{{0.0, 400.0}}));
}

// NaN fails the test for being at least 0, so a block of NaN draws as little as a negative one.
TEST(StrobeSlices, EverySampleNegativeDrawsNothing) {
    const std::vector<float> block(kL, -0.25f);
    EXPECT_TRUE(strobeSlices(block.data(), kL, phaseAt440(), 400).empty());
    const std::vector<float> nan(kL, kNaN);
    EXPECT_TRUE(strobeSlices(nan.data(), kL, phaseAt440(), 400).empty());
}

TEST(StrobeSlices, AlternatingColumnsGiveOneSlicePerLitColumn) {
    const int32_t columns = 40;
    const StrobePhase phase = phaseAt440(517.3);
    std::vector<float> block(kL, 0.0f);
    for (int32_t x = 0; x < columns; ++x) {
        // Finds the sample that column x will read: start 517 plus offset 5 x (40 - x), so
        // neighbouring columns are five samples apart.
        const uint32_t index = strobeSampleIndex(phase.start, strobeColumnOffset(columns - x, columns, phase.window), kL);
        block[index] = x % 2 == 0 ? 0.5f : -0.5f;  // 40 columns over 200 offsets: no index is shared
    }
    std::vector<StrobeSlice> want;
    for (int32_t x = 0; x < columns; x += 2) want.push_back({static_cast<double>(x), 1.0});
    EXPECT_EQ(strobeSlices(block.data(), kL, phase, columns), want);
}

TEST(StrobeSlices, LitOffsetsLandOnTheColumnsThatReadThem) {
    // Offsets 100 to 150 lit; column x reads about (400 - x) / 2.
    std::vector<float> block(kL, -1.0f);
    for (int i = 100; i <= 150; ++i) block[static_cast<std::size_t>(i)] = 0.3f;
    // Column 99 reads 301 / 2 = 150 and column 200 reads 100, both lit; columns 98 and 201 read
    // 151 and 99, both unlit. That makes 102 columns from 99.
    EXPECT_EQ(strobeSlices(block.data(), kL, phaseAt440(), 400), (std::vector<StrobeSlice>{{99.0, 102.0}}));
    // The same with the read position moved by the phase: start 1000.
    std::vector<float> moved(kL, -1.0f);
    for (int i = 1100; i <= 1150; ++i) moved[static_cast<std::size_t>(i)] = 0.3f;
    const StrobePhase phase = phaseAt440(999.5);
    ASSERT_EQ(phase.start, 1000);
    EXPECT_EQ(strobeSlices(moved.data(), kL, phase, 400), (std::vector<StrobeSlice>{{99.0, 102.0}}));
}

// Six columns over a window of 200 read offsets 200, 166, 133, 100, 66 and 33, all distinct. Each
// NaN ends the run before it, and the final 0.0 is lit and opens a new one.
TEST(StrobeSlices, NaNIsUnlitAndDoesNotContinueARun) {
    const int32_t columns = 6;
    const StrobePhase phase = phaseAt440();
    std::vector<float> block(kL, -1.0f);
    const float pattern[columns] = {0.5f, kNaN, 0.5f, 0.5f, kNaN, 0.0f};
    for (int32_t x = 0; x < columns; ++x)
        block[strobeSampleIndex(phase.start, strobeColumnOffset(columns - x, columns, phase.window), kL)] = pattern[x];
    EXPECT_EQ(strobeSlices(block.data(), kL, phase, columns),
              (std::vector<StrobeSlice>{{0.0, 1.0}, {2.0, 2.0}, {5.0, 1.0}}));
}

// Advancing and slicing are separate calls, so a view with no columns still leaves the caller a
// moved index. A null block gives no slices either.
TEST(StrobeSlices, NarrowViewDrawsNothingButThePhaseAdvances) {
    const std::vector<float> block(kL, 0.5f);
    const StrobePhase phase = phaseAt440();
    EXPECT_TRUE(phase.valid);
    EXPECT_GT(phase.frameIndex, 0.0);
    EXPECT_TRUE(strobeSlices(block.data(), kL, phase, 0).empty());
    EXPECT_TRUE(strobeSlices(block.data(), kL, phase, -5).empty());
    EXPECT_TRUE(strobeSlices(nullptr, kL, phase, 400).empty());
}

TEST(StrobeSlices, SlicesNeverReadOutsideTheBlock) {
    // Block lengths across the boundaries, each phase step, a short block.
    for (uint32_t length : {1u, 2u, 3u, 199u, 200u, 201u, 3207u}) {
        std::vector<float> block(length, 0.5f);
        double index = 0.0;
        for (int draw = 0; draw < 50; ++draw) {
            const StrobePhase p = advanceStrobePhase(index, 44100.0f, 440.0f, length);
            ASSERT_TRUE(p.valid);
            // Runs through the column counts a 400-column scan passes to strobeColumnOffset, from
            // the left edge (400) to the right (1).
            for (int32_t n = 400; n >= 1; --n)
                ASSERT_LT(strobeSampleIndex(p.start, strobeColumnOffset(n, 400, p.window), length), length);
            EXPECT_EQ(strobeSlices(block.data(), length, p, 400).size(), 1u);
            index = p.frameIndex;
        }
    }
}

// Columns lit in one pattern and not the other, as (start, width) runs.
TEST(StrobeChangedRuns, CoverExactlyTheColumnsWhoseLightChanges) {
    using Slices = std::vector<StrobeSlice>;
    using Runs = std::vector<std::pair<double, double>>;
    // A run covers start up to but not including start + width, so {0, 3} and {3, 3} touch without
    // sharing a column.
    struct Case {
        const char* what;
        Slices was, now;
        Runs changed;
    };
    // The expected runs are the symmetric difference, from left to right, with touching runs
    // joined. Moving {2, 5} right by 2 turns off columns 2 and 3 and lights 7 and 8; where edges
    // meet, three columns going dark and three lighting up form one run of six.
    const Case cases[] = {
        {"both empty", {}, {}, {}},
        {"unchanged", {{2, 5}, {10, 3}}, {{2, 5}, {10, 3}}, {}},
        {"shown", {}, {{2, 5}, {10, 3}}, {{2, 5}, {10, 3}}},
        {"hidden", {{0, 4}}, {}, {{0, 4}}},
        {"moved right by 2", {{2, 5}, {12, 5}}, {{4, 5}, {14, 5}}, {{2, 2}, {7, 2}, {12, 2}, {17, 2}}},
        {"moved left by 1", {{3, 4}}, {{2, 4}}, {{2, 1}, {6, 1}}},
        {"moved past its width", {{0, 2}}, {{5, 2}}, {{0, 2}, {5, 2}}},
        {"edges meet", {{0, 3}}, {{3, 3}}, {{0, 6}}},
        {"split in two", {{0, 10}}, {{0, 4}, {6, 4}}, {{4, 2}}},
        {"grown at both ends", {{4, 2}}, {{2, 6}}, {{2, 2}, {6, 2}}},
        {"a run off the right end appears", {{0, 2}}, {{0, 2}, {686, 2}}, {{686, 2}}},
    };
    for (const Case& c : cases) {
        Runs got;
        forEachChangedRun(c.was, c.now, [&](double start, double width) { got.emplace_back(start, width); });
        EXPECT_EQ(got, c.changed) << c.what;
        // The same columns change going back.
        Runs back;
        forEachChangedRun(c.now, c.was, [&](double start, double width) { back.emplace_back(start, width); });
        EXPECT_EQ(back, c.changed) << c.what << ", reversed";
    }
}

}  // namespace
}  // namespace lumo::core
