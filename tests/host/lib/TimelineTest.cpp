// Stable readings from block readings.
#include "Timeline.h"

#include <ostream>

#include <gtest/gtest.h>

using namespace lumo::host;

namespace {

constexpr double kBlock = 0.1;

PanelReading block(int index, const char* note, const char* cents, double hz) {
    PanelReading r;
    r.t = (index + 1) * kBlock;
    r.note = note;
    r.octave = "4";
    r.cents = cents;
    r.detected = hz;
    r.frequency = hz;
    r.ideal = "440.0Hz";
    return r;
}

PanelReading silent(int index) {
    PanelReading r = block(index, "A", "+1", 0);
    r.frequency = 440;  // the panel keeps its last accepted frequency
    return r;
}

std::vector<TimelineEntry> run(const std::vector<PanelReading>& blocks) {
    Timeline timeline(kBlock);
    for (const PanelReading& r : blocks) timeline.add(r);
    timeline.finish();
    return timeline.entries();
}

TEST(Timeline, ASteadyNoteIsOneEntryWithMedianAndCommonestCents) {
    std::vector<PanelReading> blocks;
    const char* cents[] = {"+19", "+19", "+20", "+19", "+18"};
    const double hz[] = {445.0, 445.1, 445.3, 444.9, 445.0};
    for (int i = 0; i < 5; ++i) blocks.push_back(block(i, "A", cents[i], hz[i]));
    auto entries = run(blocks);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].note, "A4");
    EXPECT_EQ(entries[0].cents, "+19");
    EXPECT_DOUBLE_EQ(entries[0].medianHz, 445.0);
    EXPECT_DOUBLE_EQ(entries[0].start, 0.0);
    EXPECT_DOUBLE_EQ(entries[0].end, 0.5);
    EXPECT_EQ(entries[0].ideal, "440.0Hz");
}

TEST(Timeline, RunsShorterThanTheMinimumAreLeftOut) {
    auto entries = run({block(0, "A", "+1", 440.2), block(1, "A", "+1", 440.2)});
    EXPECT_TRUE(entries.empty());
}

TEST(Timeline, ANewNoteStartsANewEntryOnceSeveralBlocksAgree) {
    std::vector<PanelReading> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(block(i, "A", "±0", 440));
    for (int i = 4; i < 8; ++i) blocks.push_back(block(i, "B", "-5", 492));
    auto entries = run(blocks);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].note, "A4");
    EXPECT_EQ(entries[1].note, "B4");
    EXPECT_DOUBLE_EQ(entries[1].start, 0.4);
}

TEST(Timeline, AFewWobblingBlocksDoNotBreakARun) {
    std::vector<PanelReading> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(block(i, "E", "±0", 82.4));
    blocks.push_back(block(4, "E", "+16", 83.2));
    blocks.push_back(block(5, "E", "+9", 82.8));
    for (int i = 6; i < 10; ++i) blocks.push_back(block(i, "E", "-1", 82.35));
    auto entries = run(blocks);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_DOUBLE_EQ(entries[0].end, 1.0);
}

TEST(Timeline, CentsMovingBeyondTheToleranceMakeASecondEntry) {
    std::vector<PanelReading> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(block(i, "A", "-16", 109));
    for (int i = 5; i < 10; ++i) blocks.push_back(block(i, "A", "±0", 110));
    auto entries = run(blocks);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].cents, "-16");
    EXPECT_EQ(entries[1].cents, "\u00B10");
}

TEST(Timeline, SilenceLongerThanTheMergeSpanSeparatesEqualReadings) {
    std::vector<PanelReading> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(block(i, "A", "±0", 440));
    for (int i = 4; i < 14; ++i) blocks.push_back(silent(i));
    for (int i = 14; i < 18; ++i) blocks.push_back(block(i, "A", "±0", 440));
    EXPECT_EQ(run(blocks).size(), 2u);
}

TEST(Timeline, AShortDropoutInsideANoteIsBridged) {
    std::vector<PanelReading> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(block(i, "A", "±0", 440));
    for (int i = 4; i < 6; ++i) blocks.push_back(silent(i));
    for (int i = 6; i < 10; ++i) blocks.push_back(block(i, "A", "±0", 440));
    auto entries = run(blocks);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].blocks, 8);
}

struct CentsCase {
    const char* text;
    int value;
};
void PrintTo(const CentsCase& c, std::ostream* os) { *os << "text '" << c.text << "'"; }

const CentsCase kCents[] = {{"+19", 19}, {"\u00B10", 0}, {"-7", -7}, {"-50", -50}, {"", 0}, {"+5", 5}};

class CentsValue : public ::testing::TestWithParam<CentsCase> {};

TEST_P(CentsValue, ReadsTheShownText) { EXPECT_EQ(centsValue(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Texts, CentsValue, ::testing::ValuesIn(kCents));

}  // namespace
