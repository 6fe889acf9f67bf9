// The edges of the frequencies the panel accepts, in float as the detector
// gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DetectionWindow.h"

namespace {

// Checks isInDetectionWindow one float at a time against an expected answer, covering both sides
// of each edge, values far outside, NaN and infinity. A separate test pins the float literals that
// the edge cases rely on.
struct EdgeCase {
    float frequencyHz;
    bool accepted;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.frequencyHz << " Hz"; }

class DetectionWindowEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(DetectionWindowEdge, AcceptsInclusiveDoubleEdges) {
    EXPECT_EQ(isInDetectionWindow(GetParam().frequencyHz), GetParam().accepted) << GetParam().frequencyHz;
}

// 26.7159996f is what 26.716 becomes in float, so a bound kept in float would accept it. Compared
// in double it lies below the edge and is refused, and the next float up, 26.7160015f, is the
// first accepted.
INSTANTIATE_TEST_SUITE_P(
    Edges, DetectionWindowEdge,
    ::testing::Values(EdgeCase{26.7160015f, true}, EdgeCase{26.7159996f, false}, EdgeCase{4308.6689453f, true},
                      EdgeCase{4308.6694336f, false}, EdgeCase{440.0f, true}, EdgeCase{0.0f, false},
                      EdgeCase{20.0f, false}, EdgeCase{4400.0f, false}, EdgeCase{-440.0f, false},
                      EdgeCase{std::numeric_limits<float>::quiet_NaN(), false},
                      EdgeCase{std::numeric_limits<float>::infinity(), false}));

TEST(DetectionWindow, EdgeFloatsAreTheOnesNextToTheDecimalEdges) {
    // The float nearest to 26.716 lies below it; the one nearest 4308.669 above.
    EXPECT_EQ(26.7159996f, static_cast<float>(26.716));
    EXPECT_EQ(std::nextafter(26.7159996f, 100.0f), 26.7160015f);
    EXPECT_EQ(4308.6689453f, static_cast<float>(4308.669));
    EXPECT_EQ(std::nextafter(4308.6689453f, 5000.0f), 4308.6694336f);
}

}  // namespace
