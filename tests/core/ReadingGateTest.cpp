/*
 * Checks how a dBFS setting becomes a peak level, and when a watch fed with clock times counts as
 * idle, before and after the last reading it heard.
 */
#include "core/ReadingGate.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace lumo::core {
namespace {

TEST(Sensitivity, DbfsOfPeakHeldInsideTheRange) {
    EXPECT_EQ(sensitivityPeak(kSeedSensitivityDbfs), 0.01);  // the seed's gate exactly
    // The peak is 10^(dBFS/20), so -55 gives 10^-2.75, about 0.00178. Settings outside the range
    // take the nearer end, and NaN takes the musician setting.
    EXPECT_NEAR(sensitivityPeak(-60.0), 0.001, 1e-15);
    EXPECT_NEAR(sensitivityPeak(-55.0), 0.0017783, 1e-7);
    EXPECT_EQ(sensitivityPeak(-200.0), sensitivityPeak(kSensitivityLowestDbfs));
    EXPECT_EQ(sensitivityPeak(10.0), sensitivityPeak(kSensitivityHighestDbfs));
    EXPECT_EQ(sensitivityPeak(std::numeric_limits<double>::quiet_NaN()), sensitivityPeak(kMusicianSensitivityDbfs));
}

TEST(IdleWatch, NoNoteUntilTheFirstReadingAndAgainAfterTheSilence) {
    IdleWatch w;
    EXPECT_TRUE(w.idle(0.0));
    EXPECT_TRUE(w.idle(100.0));
    w.heard(10.0);
    EXPECT_FALSE(w.idle(10.0));
    EXPECT_FALSE(w.idle(10.0 + kIdleAfterSilenceSeconds));  // the edge still shows
    EXPECT_TRUE(w.idle(10.0 + kIdleAfterSilenceSeconds + 0.001));
    w.heard(20.0);
    EXPECT_FALSE(w.idle(21.0));
    // Forgetting returns the watch to its state before the first reading, so 21.0, not idle a
    // moment ago, is idle now.
    w.forget();
    EXPECT_TRUE(w.idle(21.0));
}

}  // namespace
}  // namespace lumo::core
