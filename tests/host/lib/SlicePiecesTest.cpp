// Host slices are cut so that each run-loop pass sees at most one new block.
#include "Analysis.h"
#include "TunerSession.h"
#include "TunerUnitProperties.h"

#include <ostream>

#include <gtest/gtest.h>

using namespace lumo::host;

namespace {

struct SliceCase {
    uint64_t frame;
    uint32_t frames;
    uint32_t blockFrames;
    std::vector<uint32_t> pieces;
};
void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.frames << " frames from " << c.frame << ", blocks of " << c.blockFrames; }

const SliceCase kSlices[] = {
    {0, 512, 3207, {512}},                // no completion
    {3072, 512, 3207, {512}},             // one completion inside: left whole
    {0, 3207, 3207, {3207}},              // a completion at the very end
    {0, 6414, 3207, {3207, 3207}},        // two completions: cut after the first
    {0, 8000, 3207, {3207, 4793}},        // two inside: the second piece holds the second and the tail
    {100, 10000, 3207, {3107, 3207, 3686}},  // completions at 3207, 6414 and 9621
    {3207, 1, 3207, {1}},
    {6413, 3208, 3207, {1, 3207}},        // completions at 6414 and 9621
    {0, 1, 1, {1}},
    {0, 3, 1, {1, 1, 1}},
};

class SlicePieces : public ::testing::TestWithParam<SliceCase> {};

TEST_P(SlicePieces, CutAfterEveryCompletionButTheLast) {
    const SliceCase& c = GetParam();
    std::vector<uint32_t> pieces = slicePieces(c.frame, c.frames, c.blockFrames);
    EXPECT_EQ(pieces, c.pieces);
    uint64_t sum = 0;
    for (uint32_t p : pieces) sum += p;
    EXPECT_EQ(sum, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Table, SlicePieces, ::testing::ValuesIn(kSlices));

struct RateCase {
    double rate;
    uint32_t frames;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.rate << " Hz"; }

// The unit's block lengths at the rates it lists.
const RateCase kRates[] = {{44100, 3207}, {48000, 3490}, {13750, 1000}, {192000, 13963}, {8000, 581}, {0, 0}};

class CaptureBlockLength : public ::testing::TestWithParam<RateCase> {};

TEST_P(CaptureBlockLength, MatchesTheUnitsBlockLength) {
    EXPECT_EQ(TunerCaptureBlockLength(GetParam().rate), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Rates, CaptureBlockLength, ::testing::ValuesIn(kRates));

}  // namespace
