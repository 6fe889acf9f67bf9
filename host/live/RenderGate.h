#pragma once
// Lets the main thread take the unit away from the audio thread (to
// re-initialize it) without the audio thread ever waiting: the audio thread
// only tries to enter, and renders silence when the gate is shut.
#include <atomic>
#include <thread>

namespace lumo::live {

class RenderGate {
public:
    // [render thread] true: the unit is ours until leave().
    bool tryEnter() noexcept {
        int open = kOpen;
        // acquire: what the main thread set up before open() is visible here.
        return mState.compare_exchange_strong(open, kRendering, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    // [render thread] release: our writes to the unit happen before the main
    // thread's close() sees the gate open again.
    void leave() noexcept { mState.store(kOpen, std::memory_order_release); }

    // [main thread] Waits (a render call is short) until no render call is
    // inside, then keeps new ones out.
    void close() noexcept {
        for (;;) {
            int open = kOpen;
            // acq_rel: pairs with leave() (and with open()'s release for the record).
            if (mState.compare_exchange_weak(open, kShut, std::memory_order_acq_rel, std::memory_order_relaxed))
                return;
            if (open == kShut) return;
            std::this_thread::yield();
        }
    }
    // [main thread] release: the unit's new set-up is visible to tryEnter().
    void open() noexcept { mState.store(kOpen, std::memory_order_release); }

private:
    enum : int { kShut, kOpen, kRendering };
    std::atomic<int> mState{kShut};
};

}  // namespace lumo::live
