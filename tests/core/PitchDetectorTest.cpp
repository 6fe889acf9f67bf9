/*
 * Feeds small waves, most of them written out by hand, to a pitch detector that works on distances
 * between peaks. scanPeaks turns a block into a list, the offset of the first recorded peak
 * followed by the distances between peaks, along with the largest magnitude it met.
 * meanPeriodSamples reduces such a list to one mean distance, and detectPitch gives the sample
 * rate over that period, so 8 samples at 8000 Hz are 1000 Hz. A result of 0 means no pitch at
 * every stage. Nonzero results are compared bit for bit, so a change in the order or precision of
 * the arithmetic can fail these tests.
 */
#include "core/PitchDetector.h"
#include "NamedCase.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "FloatBits.h"

namespace lumo::core {
namespace {

using lumo::test::sameBits;

// At 27.5 Hz a period is about 1603.6 samples, so a block of this length has room for just two
// peaks, near samples 401 and 2005.
constexpr uint32_t kBlock44100 = 3207;

// The worked sines: 0.5 sin(2 pi f i / 44100), computed in double, then float.
std::vector<float> sine(double frequencyHz, uint32_t count, double sampleRateHz = 44100.0) {
    std::vector<float> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * frequencyHz * i / sampleRateHz));
    return out;
}

// Five periods make 40 samples, with the positive peak at index 2 of each period.
std::vector<float> eightSampleWave(float gain) {
    const float period[8] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, -0.5f, -1.0f, -0.5f};
    std::vector<float> out;
    for (int r = 0; r < 5; ++r)
        for (float x : period) out.push_back(x * gain);
    return out;
}

// Only the first count entries belong to the scan's result.
std::vector<uint32_t> listOf(const PeakScan& scan) {
    return {scan.intervals.begin(), scan.intervals.begin() + scan.count};
}

TEST(PitchScan, EightSampleWaveRecordsEveryPeak) {
    const auto wave = eightSampleWave(1.0f);
    const PeakScan scan = scanPeaks(wave.data(), 40);
    // The first 2 is the offset of the first peak from the start of the block, not a period; the
    // four distances after it are.
    EXPECT_EQ(listOf(scan), (std::vector<uint32_t>{2, 8, 8, 8, 8}));
    EXPECT_TRUE(sameBits(scan.amplitude, 1.0f));
    EXPECT_TRUE(sameBits(detectPitch(wave.data(), 40, 8000.0f), 1000.0f));
}

TEST(PitchScan, QuietWaveFailsTheGate) {
    const auto wave = eightSampleWave(0.005f);
    const PeakScan scan = scanPeaks(wave.data(), 40);
    EXPECT_TRUE(sameBits(scan.amplitude, 0.005f));
    // The scan still records all five peaks of the quiet wave, so it is detectPitch that turns it
    // away by its amplitude.
    EXPECT_EQ(scan.count, 5u);
    EXPECT_EQ(detectPitch(wave.data(), 40, 8000.0f), 0.0f);
}

// The eight-sample wave scaled so that its largest magnitude is `amplitude`.
struct GateCase {
    float amplitude;
    bool passes;
};
// Nine significant digits tell neighbouring floats apart, which the edge cases need in a failure
// message.
void PrintTo(const GateCase& c, std::ostream* os) { *os << "amplitude " << std::setprecision(9) << c.amplitude; }
class PitchGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(PitchGate, AmplitudeMustExceedOneHundredth) {
    const float a = GetParam().amplitude;
    std::vector<float> wave;
    for (int r = 0; r < 5; ++r)
        for (float x : {0.0f, a * 0.5f, a, a * 0.5f, 0.0f, -a * 0.5f, -a, -a * 0.5f}) wave.push_back(x);
    const PeakScan scan = scanPeaks(wave.data(), static_cast<uint32_t>(wave.size()));
    // Makes sure the scaled wave has exactly the wanted amplitude before the gate is judged by it.
    ASSERT_TRUE(sameBits(scan.amplitude, a));
    const float hz = detectPitch(wave.data(), static_cast<uint32_t>(wave.size()), 8000.0f);
    if (GetParam().passes)
        EXPECT_TRUE(sameBits(hz, 1000.0f));
    else
        EXPECT_EQ(hz, 0.0f);
}

// The edge lies between two adjacent floats: 0.01f is slightly under one hundredth and is refused,
// and the next float up, about 0.0100000007, passes.
INSTANTIATE_TEST_SUITE_P(Edges, PitchGate,
                         ::testing::Values(GateCase{0.01f, false},  // 0.0099999998 as a float
                                           GateCase{std::nextafter(0.01f, 1.0f), true},
                                           GateCase{0.005f, false}, GateCase{1.0f, true}));

TEST(PitchScan, FewerThanTwoRunsFindNoPitch) {
    const std::vector<float> oneRun = {0.0f, 0.5f, 0.9f, 0.2f, -0.8f, -0.3f, 0.0f};
    EXPECT_EQ(scanPeaks(oneRun.data(), 7).count, 1u);
    EXPECT_EQ(detectPitch(oneRun.data(), 7, 44100.0f), 0.0f);

    const std::vector<float> noRun = {0.0f, -0.5f, -0.9f, -0.2f};
    const PeakScan scan = scanPeaks(noRun.data(), 4);
    EXPECT_EQ(scan.count, 0u);
    // No positive run exists here, so the 0.9 comes from the sample of -0.9: the amplitude is a
    // magnitude and takes in negative samples.
    EXPECT_TRUE(sameBits(scan.amplitude, 0.9f));
    EXPECT_EQ(detectPitch(noRun.data(), 4, 44100.0f), 0.0f);
}

TEST(PitchScan, EmptyBlockFindsNoPitch) {
    EXPECT_EQ(scanPeaks(nullptr, 0).count, 0u);
    EXPECT_EQ(detectPitch(nullptr, 0, 44100.0f), 0.0f);
    const float one = 0.5f;
    // A valid pointer with a length of 0 must behave like the null one.
    EXPECT_EQ(detectPitch(&one, 0, 44100.0f), 0.0f);
}

struct SineCase {
    double frequencyHz;
    std::vector<uint32_t> listStart;
    uint32_t count;
    float expectedHz;
};
void PrintTo(const SineCase& c, std::ostream* os) { *os << c.frequencyHz << " Hz"; }
class PitchSine : public ::testing::TestWithParam<SineCase> {};

TEST_P(PitchSine, ReproducesTheWorkedList) {
    const SineCase& c = GetParam();
    const auto block = sine(c.frequencyHz, kBlock44100);
    const PeakScan scan = scanPeaks(block.data(), kBlock44100);
    ASSERT_EQ(scan.count, c.count);
    // Only the opening entries are listed in a case; the count checked above covers the length of
    // the rest.
    const std::vector<uint32_t> start(scan.intervals.begin(), scan.intervals.begin() + c.listStart.size());
    EXPECT_EQ(start, c.listStart);
    EXPECT_TRUE(sameBits(detectPitch(block.data(), kBlock44100, 44100.0f), c.expectedHz));
}

// The first entry is about a quarter period, where a sine has its first peak. At 27.5 Hz the
// single distance 1604 gives 44100 / 1604 = 27.493765 Hz. At 440 Hz the 31 distances add up to
// 3107 samples, and 44100 x 31 / 3107 = 440.00644 Hz, much closer than any one whole distance of
// 100 or 101 could come.
INSTANTIATE_TEST_SUITE_P(WorkedFigures, PitchSine,
                         ::testing::Values(SineCase{27.5, {401, 1604}, 2, 27.493765f},
                                           SineCase{440.0, {25, 100, 101, 100, 100, 100}, 32, 440.00644f},
                                           SineCase{1760.0, {6, 25, 25, 25, 25, 26}, 128, 1760.1194f}));

TEST(PitchScan, FullListStopsBeforeTheSampleThatEndedTheLastRun) {
    // 129 two-sample periods: the 128th recorded run ends on a sample of -5,
    // which must not enter A; everything after it is not examined either.
    std::vector<float> block;
    for (int i = 0; i < 129; ++i) {
        block.push_back(0.0f);
        block.push_back(0.5f);
        block.push_back(-0.25f);
    }
    // Each pass above adds three samples, so this is index 383, the negative sample that closes
    // the 128th run. If it or the -7 appended next were taken in, the amplitude would be 5 or 7
    // instead of 0.5.
    block[3 * 127 + 2] = -5.0f;
    block.push_back(-7.0f);
    const PeakScan scan = scanPeaks(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_EQ(scan.count, 128u);
    EXPECT_TRUE(sameBits(scan.amplitude, 0.5f));
}

TEST(PitchScan, ThresholdIsLoweredByNineTenthsInDouble) {
    // The second run peaks exactly at 0.9 of the first (0.9 * 0.5 in double,
    // rounded to float): it reaches the threshold and is recorded; a run just
    // below it is not.
    const float lowered = static_cast<float>(0.5 * 0.9);
    const std::vector<float> reaches = {0.0f, 0.5f, -0.1f, lowered, -0.1f};
    // The peaks lie at samples 1 and 3, hence an offset of 1 and a distance of 2.
    EXPECT_EQ(listOf(scanPeaks(reaches.data(), 5)), (std::vector<uint32_t>{1, 2}));
    const std::vector<float> misses = {0.0f, 0.5f, -0.1f, std::nextafter(lowered, 0.0f), -0.1f};
    EXPECT_EQ(listOf(scanPeaks(misses.data(), 5)), (std::vector<uint32_t>{1}));
}

TEST(PitchScan, LaterOfEqualSamplesIsThePeak) {
    const std::vector<float> block = {0.0f, 0.7f, 0.7f, 0.3f, -0.1f};
    // A tie moves the peak forward to sample 2; a strict comparison within the run would leave it
    // at 1.
    EXPECT_EQ(listOf(scanPeaks(block.data(), 5)), (std::vector<uint32_t>{2}));
}

TEST(PitchScan, RunPeakingAtSampleZeroIsNotRecordedButRaisesTheThreshold) {
    // Starts on the falling half of a run: sample 0 (0.8) is that run's peak.
    // The next run (0.6) does not reach 0.8, the one after (0.8) does.
    const std::vector<float> block = {0.8f, 0.4f, -0.2f, 0.6f, -0.2f, 0.8f, -0.2f};
    const PeakScan scan = scanPeaks(block.data(), 7);
    // The offset counts from the start of the block, because neither earlier run was recorded.
    EXPECT_EQ(listOf(scan), (std::vector<uint32_t>{5}));
    EXPECT_TRUE(sameBits(scan.amplitude, 0.8f));
}

TEST(PitchScan, RunStillOpenAtTheEndIsNotRecordedNorCounted) {
    const std::vector<float> block = {0.0f, 0.3f, -0.1f, 0.9f, 0.95f};
    const PeakScan scan = scanPeaks(block.data(), 5);
    EXPECT_EQ(listOf(scan), (std::vector<uint32_t>{1}));
    // Positive samples count towards the amplitude only once their run has closed, so 0.9 and 0.95
    // leave no trace.
    EXPECT_TRUE(sameBits(scan.amplitude, 0.3f));
}

TEST(PitchScan, AllPositiveBlockHasNoRuns) {
    const std::vector<float> offset(64, 0.25f);
    const PeakScan scan = scanPeaks(offset.data(), 64);
    EXPECT_EQ(scan.count, 0u);
    // No run closes in a constant positive block, so even its amplitude stays 0.
    EXPECT_EQ(scan.amplitude, 0.0f);
    EXPECT_EQ(detectPitch(offset.data(), 64, 44100.0f), 0.0f);
}

TEST(PitchScan, NaNEndsARunAndNeverChangesTheAmplitude) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Eight-sample wave with its negative half replaced by NaN except one -0.2.
    std::vector<float> block;
    for (int r = 0; r < 5; ++r)
        for (float x : {0.0f, 0.5f, 0.04f, 0.5f, nan, nan, -0.02f, nan}) block.push_back(x);
    const PeakScan scan = scanPeaks(block.data(), 40);
    // The run peaks at index 3, the later of its two 0.5 samples, and the NaN at index 4 closes it
    // just as a negative sample would.
    EXPECT_EQ(listOf(scan), (std::vector<uint32_t>{3, 8, 8, 8, 8}));
    EXPECT_TRUE(sameBits(scan.amplitude, 0.5f));
    EXPECT_TRUE(sameBits(detectPitch(block.data(), 40, 8000.0f), 1000.0f));

    const std::vector<float> onlyNaN(16, nan);
    const PeakScan none = scanPeaks(onlyNaN.data(), 16);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.amplitude, 0.0f);
}

TEST(PitchDetect, ZeroSampleRateGivesZero) {
    const auto wave = eightSampleWave(1.0f);
    // The same wave gives 1000 Hz at a rate of 8000, so the zero here is due to the rate alone.
    EXPECT_EQ(detectPitch(wave.data(), 40, 0.0f), 0.0f);
}

struct ReductionCase : lumo::test::NamedCase {
    std::vector<uint32_t> list;
    uint32_t length;
    float mean;
};
class PitchReduction : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(PitchReduction, MeanDistance) {
    // A copy, because the reduction sorts the list it is given and the parameter is const.
    ReductionCase c = GetParam();
    EXPECT_TRUE(sameBits(meanPeriodSamples(c.list.data(), static_cast<uint32_t>(c.list.size()), c.length), c.mean));
}

// Up to three entries, only the second is looked at, and it must exceed a third of the length:
// 3207 / 3 = 1069 fails and 1070 passes. Longer lists take their most frequent value as reference,
// the smaller one on a tie, and average the entries near it if these are more than half. In
// TieSmallerWins 50 wins and the mean is (150 + 153) / 6 = 50.5, without the 80. In TieNoMajority
// 40 wins with just 3 of 7 entries, so the result is 0, though 60 and 61 together would have made
// 4.
INSTANTIATE_TEST_SUITE_P(
    WorkedFigures, PitchReduction,
    ::testing::Values(
        ReductionCase{"Empty", {}, 3207, 0.0f}, ReductionCase{"One", {500}, 3207, 0.0f},
        ReductionCase{"TwoAtThirdIsTooShort", {300, 1069}, 3207, 0.0f},
        ReductionCase{"TwoAboveThird", {300, 1070}, 3207, 1070.0f},
        ReductionCase{"ThreeNeverAgree", {401, 1000, 1000}, 3207, 0.0f},
        ReductionCase{"ThreeLongFirstDistance", {5, 1100, 7}, 3207, 1100.0f},
        ReductionCase{"FirstEntryOutsideBand", {2, 8, 8, 8, 8}, 40, 8.0f},
        ReductionCase{"ReferenceIsSmallestValue", {8, 8, 8, 8, 12}, 3207, 8.0f},
        ReductionCase{"NoRepeatUsesLargest", {100, 101, 102, 103, 104}, 3207, 102.0f},
        ReductionCase{"NoRepeatNoMajority", {10, 20, 30, 40}, 3207, 0.0f},
        ReductionCase{"TieNoMajority", {40, 40, 40, 60, 60, 60, 61}, 3207, 0.0f},
        ReductionCase{"TieSmallerWins", {50, 50, 50, 51, 51, 51, 80}, 3207, 50.5f},
        ReductionCase{"UnsortedInput", {61, 60, 40, 60, 40, 60, 40}, 3207, 0.0f},
        ReductionCase{"MajorityNeedsMoreThanHalf", {10, 10, 30, 40}, 3207, 0.0f},
        ReductionCase{"BandEdgesRoundUpperHalf", {95, 100, 100, 105, 106, 94}, 3207, 100.0f}),
    lumo::test::CaseName());

// A caller that still needs the order of the peaks has to keep its own copy.
TEST(PitchReduction, SortsTheListInPlace) {
    std::vector<uint32_t> list = {9, 3, 7, 3};
    meanPeriodSamples(list.data(), 4, 100);
    EXPECT_EQ(list, (std::vector<uint32_t>{3, 3, 7, 9}));
}

TEST(PitchReduction, SmallCountLooksOnlyAtTheSecondEntry) {
    std::vector<uint32_t> list = {3000, 10, 3000};
    // The entry 10 is far below a third of the length, and the 3000 on either side of it does not
    // help.
    EXPECT_EQ(meanPeriodSamples(list.data(), 3, 3207), 0.0f);
    EXPECT_EQ(list, (std::vector<uint32_t>{3000, 10, 3000}));  // not sorted
}

// The list holds at most 128 distances, so a count of 200 is cut to that; equal entries keep the
// mean at exactly 25.
TEST(PitchReduction, CountAboveCapacityIsTakenAsFull) {
    std::vector<uint32_t> list(200, 25);
    EXPECT_TRUE(sameBits(meanPeriodSamples(list.data(), 200, 3207), 25.0f));
}

}  // namespace
}  // namespace lumo::core
