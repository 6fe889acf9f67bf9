// Readings from blocks: runs of one note ended by silence or no pitch, with the
// median, its deviation and the spread; and the block view of a panel reading.
#include "BinnedMedian.h"
#include "TextCase.h"
#include "Timeline.h"

#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

using namespace lumo::host;

namespace {

constexpr double kBlock = 0.1;
constexpr double kA4 = 440.0;

// Inverse of the cents formula: 1200 cents double the frequency, so 0 gives the ideal itself and
// 1200 gives 880 Hz for A4.
double hzAtCents(double cents, double idealHz = kA4) { return idealHz * std::exp2(cents / 1200.0); }

// `index` counts from 0, but block numbers count from 1 and `t` is the moment a block ends: index
// 0 becomes block 1 at 0.1 s, covering 0.0 to 0.1 s. The tests below mix both countings. The
// `ideal` text stays the same whatever `idealHz` is passed.
TimelineBlock pitched(int index, double hz, const char* note = "A4", double idealHz = kA4) {
    TimelineBlock b;
    b.index = index + 1;
    b.t = (index + 1) * kBlock;
    b.audible = true;
    b.frequencyHz = hz;
    b.note = note;
    b.idealHz = idealHz;
    b.ideal = "440.0Hz";
    return b;
}

// The panel still shows its last note in both: only the pitch and level say otherwise.
TimelineBlock unpitched(int index) { return pitched(index, 0); }
// Keeps the frequency, so the level alone has to mark the block as silence.
TimelineBlock quiet(int index, double hz) {
    TimelineBlock b = pitched(index, hz);
    b.audible = false;
    return b;
}

// Feeds the blocks in order and closes the timeline before reading it. The entries are returned by
// value because the timeline ends with this function.
std::vector<TimelineEntry> run(const std::vector<TimelineBlock>& blocks) {
    Timeline timeline(kBlock);
    for (const TimelineBlock& b : blocks) timeline.add(b);
    timeline.finish();
    return timeline.entries();
}

TEST(Timeline, VibratoIsOneReadingAtItsMedianWithItsSpread) {
    // ±20 cents around +0.0, sampled unevenly: more blocks on the sharp side
    // than a first-block or commonest-value rule would weigh right.
    std::vector<TimelineBlock> blocks;
    // The step of 0.7 radians does not divide the vibrato's cycle evenly, so the values do not
    // simply repeat. Each block deviates by at most 20 cents.
    for (int i = 0; i < 41; ++i) blocks.push_back(pitched(i, hzAtCents(20 * std::sin(i * 0.7))));
    auto entries = run(blocks);
    ASSERT_EQ(entries.size(), 1u);
    const TimelineEntry& e = entries[0];
    EXPECT_EQ(e.note, "A4");
    EXPECT_EQ(e.blocks, 41);
    EXPECT_DOUBLE_EQ(e.start, 0.0);
    EXPECT_DOUBLE_EQ(e.end, 4.1);
    double lowest = 1e9, highest = -1e9;
    std::vector<double> cents;
    for (int i = 0; i < 41; ++i) cents.push_back(20 * std::sin(i * 0.7));
    for (double c : cents) lowest = std::min(lowest, c), highest = std::max(highest, c);
    std::sort(cents.begin(), cents.end());
    // With 41 sorted values, index 20 is the exact middle. The timeline's median has a limited
    // resolution, so it may differ by half a step.
    EXPECT_NEAR(e.cents, cents[20], Timeline::kMedianResolutionCents / 2);
    EXPECT_NEAR(e.medianHz, hzAtCents(cents[20]), 0.01);
    // The spread is half the distance between the extremes, not a deviation from the median, and
    // it carries no rounding to the median's resolution.
    EXPECT_DOUBLE_EQ(e.spreadCents, (highest - lowest) / 2);
    // Makes sure the samples came close to the full 20 cents, so the comparison above was made on
    // a real swing.
    EXPECT_GT(e.spreadCents, 19.5);
}

TEST(Timeline, SilenceOrNoPitchEndsAReadingSoARepeatedNoteIsTwo) {
    // Runs the same gap twice: once as quiet blocks that still carry 440.5 Hz, once as audible
    // blocks with a frequency of 0. Either one alone must end the reading.
    for (bool byLevel : {false, true}) {
        std::vector<TimelineBlock> blocks;
        for (int i = 0; i < 5; ++i) blocks.push_back(pitched(i, 440.5));
        for (int i = 5; i < 12; ++i) blocks.push_back(byLevel ? quiet(i, 440.5) : unpitched(i));
        for (int i = 12; i < 15; ++i) blocks.push_back(pitched(i, 439.5));
        auto entries = run(blocks);
        ASSERT_EQ(entries.size(), 2u) << (byLevel ? "quiet blocks" : "blocks without pitch");
        // Indexes 0 to 4 are blocks 1 to 5, ending at 0.5 s. The second run starts at index 12,
        // which is block 13, and begins where block 12 ended, at 1.2 s. The gap belongs to neither
        // reading.
        EXPECT_DOUBLE_EQ(entries[0].end, 0.5);
        EXPECT_EQ(entries[0].lastBlock, 5);
        EXPECT_NEAR(entries[1].start, 1.2, 1e-12);
        EXPECT_EQ(entries[1].firstBlock, 13);
        EXPECT_EQ(entries[1].blocks, 3);
    }
}

TEST(Timeline, SilentRecordingHasNoReading) {
    std::vector<TimelineBlock> blocks;
    // Alternates the two kinds of gap, so switching between them must not open a reading either.
    for (int i = 0; i < 20; ++i) blocks.push_back(i % 2 ? quiet(i, 440) : unpitched(i));
    EXPECT_TRUE(run(blocks).empty());
}

TEST(Timeline, ANewNoteOrANewIdealStartsANewReading) {
    std::vector<TimelineBlock> blocks = {pitched(0, 440), pitched(1, 440), pitched(2, 493.9, "B4", 493.88),
                                         pitched(3, 493.9, "B4", 493.88),
                                         // the reference moved: the same note, another ideal
                                         pitched(4, 493.9, "B4", 494.0)};
    auto entries = run(blocks);
    // Blocks 1 and 2 are A4, 3 and 4 are B4 against 493.88 Hz, and 5 is B4 against 494.0 Hz. The
    // last split comes from the ideal alone, as note and measured frequency are unchanged.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].note, "A4");
    EXPECT_EQ(entries[1].note, "B4");
    EXPECT_EQ(entries[1].blocks, 2);
    EXPECT_DOUBLE_EQ(entries[2].idealHz, 494.0);
    // The helper gives B4 blocks the text "440.0Hz" too; finding it here shows that the text is
    // not rebuilt from `idealHz`.
    EXPECT_EQ(entries[1].ideal, "440.0Hz") << "the text as the block carried it";
}

TEST(Timeline, EntryOfFindsTheReadingOfABlock) {
    Timeline timeline(kBlock);
    for (int i = 0; i < 3; ++i) timeline.add(pitched(i, 440));
    timeline.add(unpitched(3));
    for (int i = 4; i < 6; ++i) timeline.add(pitched(i, 440));
    timeline.finish();
    ASSERT_EQ(timeline.entries().size(), 2u);
    // `entryOf` takes block numbers counted from 1: 1 to 3 are the first reading, 4 is the gap, 5
    // and 6 are the second. Numbers before the first block or after the last give null. The result
    // points into the timeline's own list, hence the comparison of addresses.
    EXPECT_EQ(timeline.entryOf(1), &timeline.entries()[0]);
    EXPECT_EQ(timeline.entryOf(3), &timeline.entries()[0]);
    EXPECT_EQ(timeline.entryOf(4), nullptr);
    EXPECT_EQ(timeline.entryOf(5), &timeline.entries()[1]);
    EXPECT_EQ(timeline.entryOf(7), nullptr);
    EXPECT_EQ(timeline.entryOf(0), nullptr);
}

TEST(TimelineBlockOf, TakesThePrecisePitchWithTheNoteThePanelNamesForIt) {
    PanelReading r;
    r.t = 0.5;
    r.blocks = 6;
    r.dropped = 1;
    // The panel shows (and accepts) something else: the reading does not follow it.
    r.note = "G";
    r.octave = "4";
    r.detected = r.frequency = r.displayed = 392.0;
    r.idealHz = 392;
    r.precise = 441.0;
    r.preciseNote = "A4";
    r.preciseIdealHz = 440;
    r.preciseIdeal = "440.0Hz";
    r.blockPeak = 0.5;
    r.detectionThreshold = 0.01;
    TimelineBlock b = timelineBlockOf(r);
    // Dropped blocks count towards the number, so it keeps its place in the recording: 6 + 1 = 7.
    EXPECT_EQ(b.index, 7);
    EXPECT_TRUE(b.pitched());
    EXPECT_EQ(b.frequencyHz, 441.0);
    EXPECT_EQ(b.note, "A4");
    EXPECT_EQ(b.idealHz, 440.0);
    EXPECT_EQ(b.ideal, "440.0Hz");

    // A frequency is not enough to be pitched: `precise` is still 441 here, but without a note and
    // an ideal there is nothing to measure it against.
    PanelReading outOfRange = r;  // a pitch the panel names no note for
    outOfRange.preciseNote = "";
    outOfRange.preciseIdealHz = 0;
    EXPECT_FALSE(timelineBlockOf(outOfRange).pitched());
    PanelReading none = r;  // the precise detector found no pitch
    none.precise = 0;
    EXPECT_FALSE(timelineBlockOf(none).pitched());
    // The peak must exceed the threshold; a peak equal to it, 0.01 against 0.01, counts as
    // silence.
    PanelReading atThreshold = r;
    atThreshold.blockPeak = 0.01;
    EXPECT_FALSE(timelineBlockOf(atThreshold).audible);
}

using CentsCase = lumo::test::TextCase<double>;

class CentsText : public ::testing::TestWithParam<CentsCase> {};
TEST_P(CentsText, HasOneDecimalAndThePanelsSigns) { EXPECT_EQ(centsText(GetParam().value), GetParam().text); }
// The sign follows the rounded value: 0.04 and -0.04 both round to zero and get the plus-minus
// sign, while -0.05 rounds to -0.1. Halves go away from zero: 14.25 is exact in binary and becomes
// 14.3.
INSTANTIATE_TEST_SUITE_P(Values, CentsText,
                         ::testing::Values(CentsCase{14.25, "+14.3"}, CentsCase{0.04, "\u00B10.0"},
                                           CentsCase{-0.04, "\u00B10.0"}, CentsCase{-0.05, "-0.1"},
                                           CentsCase{-3.14, "-3.1"}, CentsCase{49.96, "+50.0"}));

TEST(SpreadText, IsPlusMinusToOneDecimal) {
    EXPECT_EQ(spreadText(19.84), "\u00B119.8");
    EXPECT_EQ(spreadText(0), "\u00B10.0");
}

TEST(BinnedMedian, IsWithinHalfABinOfTheExactMedian) {
    // Bins are 0.01 wide, so answering with a bin's middle is at most 0.005 off, the tolerance
    // used below.
    BinnedMedian median(-100, 100, 0.01);
    // With no values there is no median, and the answer is NaN rather than a number that could
    // pass for one.
    EXPECT_TRUE(std::isnan(median.median()));
    std::vector<double> values;
    for (int i = 0; i < 1001; ++i) values.push_back(37.0 * std::sin(i * 1.3) + 0.001 * i);
    for (double v : values) median.add(v);
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(median.median(), sorted[500], 0.005);
    // The 1002nd value sorts last, so the middle falls between the old indexes 500 and 501 and
    // their mean is expected.
    median.add(200);  // an even count; out of range counts in the top bin
    EXPECT_NEAR(median.median(), (sorted[500] + sorted[501]) / 2, 0.005);
    median.clear();
    EXPECT_EQ(median.count(), 0u);
    median.add(-5.003);
    EXPECT_NEAR(median.median(), -5.003, 0.005);
    median.add(-1e9);
    median.add(std::nan(""));
    // Of three values, -5.003 and two in the lowest bin, the middle one lies in that bin, which
    // spans -100 to -99.99 and answers with its centre, -99.995. NaN is counted, not skipped.
    EXPECT_NEAR(median.median(), -100 + 0.005, 1e-9) << "both in the lowest bin";
}

}  // namespace
