#pragma once
// What RunLoop.cpp and Clock.cpp read of the context bound on a thread.
#include "foundation/MainContext.h"

#include <atomic>
#include <sys/types.h>

namespace foundation_internal {

// relaxed throughout: the clock publishes no other data; readers need only a
// value that is whole and recent.
struct ClockState {
    std::atomic<bool> isVirtual{false};
    std::atomic<double> virtualNow{0.0};
};

// The context bound on the calling thread; nullptr outside bindings.
MainContext::Impl* boundContext();

pid_t currentThreadId();

}  // namespace foundation_internal

struct MainContext::Impl {
    NSRunLoop* loop = nullptr;
    foundation_internal::ClockState clock;
    // The thread that has the context bound, 0 when none. acq_rel on taking
    // and release on giving back: what one host thread did in the context is
    // seen by the next thread the host calls in from.
    std::atomic<pid_t> boundTo{0};
};
