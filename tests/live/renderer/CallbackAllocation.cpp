// The live audio callback allocates nothing while only it runs, over rates and
// period sizes from 1 frame to the largest, block completions included, and
// for periods it must refuse.
#include "CountedMalloc.h"
#include "RendererFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>


namespace {

using lumo::live::LiveRenderer;
using lumo::live::StreamShape;

class CallbackAllocation : public ::testing::TestWithParam<double> {};

TEST_P(CallbackAllocation, RenderingPeriodsOfEverySizeAllocatesNothing) {
    const double rate = GetParam();
    constexpr uint32_t kMax = 1024;
    livetest::CountedUnit counted(rate, 2, kMax);
    LiveRenderer renderer(counted.unit, StreamShape{rate, 2, kMax});
    std::vector<float> left(2 * kMax), right(2 * kMax), monitor(kMax);
    for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = float(0.5 * std::sin(0.06 * double(i)));
    const float* input[2] = {left.data(), right.data()};
    float* unmonitored[2] = {nullptr, nullptr};
    float* monitored[2] = {monitor.data(), nullptr};
    const uint32_t sizes[] = {1, 64, 333, kMax, kMax + 1};  // the last is refused
    gAllocations = 0;
    gCounting = true;
    for (int round = 0; round < 200; ++round)
        for (uint32_t frames : sizes) renderer.process(input, round % 2 ? monitored : unmonitored, frames);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(counted.blocks.load(), 10u);  // blocks were completed and handed over meanwhile
    EXPECT_EQ(counted.lastBlockFrames.load(), TunerCaptureBlockLength(rate));
    EXPECT_EQ(renderer.silentPeriods(), 200u);  // one refused period per round
}

INSTANTIATE_TEST_SUITE_P(Rates, CallbackAllocation, ::testing::Values(44100.0, 48000.0, 96000.0));

}  // namespace
