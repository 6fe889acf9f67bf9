/*
 * Gives the time in seconds, either from the system's monotonic clock or from a virtual clock that
 * moves when told to. Except for monotonic, the public functions pick their state through
 * currentClock, so a bound context keeps time apart from the rest of the process. useVirtual has
 * to come first: advance and set do nothing while the wall clock is in force.
 */
#include "foundation/Clock.h"

#include "MainContextState.h"

#include <time.h>

namespace {
using foundation_internal::ClockState;

ClockState gProcessClock;

// The clock of the context bound on the calling thread, else the process's.
ClockState& currentClock() {
    MainContext::Impl* bound = foundation_internal::boundContext();
    return bound != nullptr ? bound->clock : gProcessClock;
}
}  // namespace

namespace Clock {

double monotonic() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double now() {
    const ClockState& c = currentClock();
    return c.isVirtual.load(std::memory_order_relaxed) ? c.virtualNow.load(std::memory_order_relaxed)
                                                       : monotonic();
}

// host's main thread, before work starts
void useVirtual(double start) {
    ClockState& c = currentClock();
    c.virtualNow.store(start, std::memory_order_relaxed);
    c.isVirtual.store(true, std::memory_order_relaxed);
}

void useWall() { currentClock().isVirtual.store(false, std::memory_order_relaxed); }

bool isVirtual() { return currentClock().isVirtual.load(std::memory_order_relaxed); }

void advance(double seconds) {
    ClockState& c = currentClock();
    if (!c.isVirtual.load(std::memory_order_relaxed)) return;
    double cur = c.virtualNow.load(std::memory_order_relaxed);
    // A failed exchange reloads cur, so concurrent advances add up: two threads advancing by 1
    // from 10 leave 12.
    while (!c.virtualNow.compare_exchange_weak(cur, cur + seconds, std::memory_order_relaxed)) {
    }
}

void set(double seconds) {
    ClockState& c = currentClock();
    if (!c.isVirtual.load(std::memory_order_relaxed)) return;
    c.virtualNow.store(seconds, std::memory_order_relaxed);
}

}  // namespace Clock
