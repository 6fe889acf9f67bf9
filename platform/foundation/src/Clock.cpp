#include "foundation/Clock.h"

#include <atomic>
#include <time.h>

namespace {
// relaxed throughout: the clock publishes no other data; readers need only a
// value that is whole and recent.
std::atomic<bool> gVirtual{false};
std::atomic<double> gVirtualNow{0.0};

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
}  // namespace

namespace Clock {

// [any thread], the render thread included; no lock
double now() {
    return gVirtual.load(std::memory_order_relaxed) ? gVirtualNow.load(std::memory_order_relaxed)
                                                     : monotonicSeconds();
}

// host's main thread, before work starts
void useVirtual(double start) {
    gVirtualNow.store(start, std::memory_order_relaxed);
    gVirtual.store(true, std::memory_order_relaxed);
}

void useWall() { gVirtual.store(false, std::memory_order_relaxed); }

bool isVirtual() { return gVirtual.load(std::memory_order_relaxed); }

void advance(double seconds) {
    if (!gVirtual.load(std::memory_order_relaxed)) return;
    double cur = gVirtualNow.load(std::memory_order_relaxed);
    while (!gVirtualNow.compare_exchange_weak(cur, cur + seconds, std::memory_order_relaxed)) {
    }
}

void set(double seconds) {
    if (!gVirtual.load(std::memory_order_relaxed)) return;
    gVirtualNow.store(seconds, std::memory_order_relaxed);
}

}  // namespace Clock
