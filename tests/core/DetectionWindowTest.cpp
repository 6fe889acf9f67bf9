// The edges of the frequencies the panel accepts, in float as the detector
// gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

#include "core/DetectionWindow.h"

namespace {

struct EdgeCase {
    float frequencyHz;
    bool accepted;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << std::setprecision(9) << c.frequencyHz << " Hz"; }

class DetectionWindowEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(DetectionWindowEdge, AcceptsInclusiveDoubleEdges) {
    EXPECT_EQ(lumo::core::isInDetectionWindow(GetParam().frequencyHz), GetParam().accepted) << GetParam().frequencyHz;
}

// The float nearest to 26.716 (26.7159996) lies below it and is outside; the
// one nearest to 4308.669 (4308.6689453) lies below it and is inside. Each
// edge is tested with its neighbour on the other side (26.7160015, 4308.6694336).
const float kNearestLow = static_cast<float>(26.716);
const float kNearestHigh = static_cast<float>(4308.669);

INSTANTIATE_TEST_SUITE_P(
    Edges, DetectionWindowEdge,
    ::testing::Values(EdgeCase{std::nextafter(kNearestLow, 100.0f), true}, EdgeCase{kNearestLow, false},
                      EdgeCase{kNearestHigh, true}, EdgeCase{std::nextafter(kNearestHigh, 5000.0f), false},
                      EdgeCase{440.0f, true}, EdgeCase{0.0f, false},
                      EdgeCase{20.0f, false}, EdgeCase{4400.0f, false}, EdgeCase{-440.0f, false},
                      EdgeCase{std::numeric_limits<float>::quiet_NaN(), false},
                      EdgeCase{std::numeric_limits<float>::infinity(), false}));

}  // namespace
