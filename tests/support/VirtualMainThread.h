#pragma once
// The process set up as a host that analyses a file sets it up.
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"

namespace lumo::test {

// [main thread] Once per process, whatever the arguments of later calls: the
// calling thread becomes the main thread and the clock virtual, starting at
// `startSeconds` (not 0, so that nothing mistakes the first instants for "never").
inline void becomeMainThreadOnVirtualClock(double startSeconds) {
    static const bool done = [startSeconds] {
        NSRunLoop::makeCurrentThreadMain();
        Clock::useVirtual(startSeconds);
        return true;
    }();
    (void)done;
}

}  // namespace lumo::test
