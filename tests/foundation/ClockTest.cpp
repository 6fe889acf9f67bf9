/*
 * Exercises one process-wide clock that runs either on wall time or on a virtual value moved by
 * hand. Tests pick a mode first, since advance and set take effect only in virtual mode, and
 * NSDate reads the same source. The last test runs a writer and a reader thread on it together.
 */
#include "foundation/Clock.h"

#include "TestSupport.h"

#include <atomic>
#include <thread>

namespace {

class ClockTest : public ::testing::Test {
protected:
    // The mode is shared static state, so a virtual clock left behind would reach the next test;
    // this runs even after a failed assertion.
    void TearDown() override { Clock::useWall(); }
};

TEST_F(ClockTest, WallClockIsMonotonicAndIgnoresAdvance) {
    Clock::useWall();
    EXPECT_FALSE(Clock::isVirtual());
    double last = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        const double t = Clock::now();
        EXPECT_GE(t, last);
        last = t;
    }
    const double before = Clock::now();
    Clock::advance(1e6);
    Clock::set(-5.0);
    // An honoured advance would add 1e6 seconds, well past this bound.
    EXPECT_LT(Clock::now() - before, 1e5);
    EXPECT_EQ(NSDate::timeIntervalSinceReferenceDate() >= before, true);
}

TEST_F(ClockTest, VirtualClockMovesOnlyWhenTold) {
    Clock::useVirtual(10.0);
    EXPECT_TRUE(Clock::isVirtual());
    EXPECT_EQ(Clock::now(), 10.0);
    EXPECT_EQ(Clock::now(), 10.0);
    Clock::advance(0.25);
    EXPECT_EQ(Clock::now(), 10.25);
    Clock::set(3.0);
    EXPECT_EQ(NSDate::timeIntervalSinceReferenceDate(), 3.0);
    Clock::useWall();
    EXPECT_FALSE(Clock::isVirtual());
}

TEST_F(ClockTest, OtherThreadsReadWholeValues) {
    Clock::useVirtual(0.0);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        double last = 0.0;
        // relaxed: only ends the loop
        while (!done.load(std::memory_order_relaxed)) {
            const double t = Clock::now();
            EXPECT_GE(t, last);
            EXPECT_EQ(t, static_cast<double>(static_cast<long long>(t)));  // only whole steps were written
            last = t;
        }
    });
    // Whole doubles this small add exactly, so 100000 steps end on exactly 100000.0.
    for (int i = 0; i < 100000; ++i) Clock::advance(1.0);
    done.store(true, std::memory_order_relaxed);
    reader.join();
    EXPECT_EQ(Clock::now(), 100000.0);
}

}  // namespace
