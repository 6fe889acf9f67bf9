// The panel freed while the unit renders on another thread: the unit's last
// call into the panel must be over before the panel's memory goes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PanelSession.h"
#include "Signals.h"

namespace lumo::test {
namespace {

TEST(PanelConcurrent, PanelsComeAndGoWhileAnotherThreadRenders) {
    PanelSession session(PanelSession::Options{44100.0, 2, false});
    // Small slices: many blocks complete while a panel is being freed.
    auto tone = sine(440.0, 44100.0);
    session.play(tone);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> renders{0};
    std::thread renderer([&] {
        // The host's render thread: it never waits for the main thread.
        while (!stop.load(std::memory_order_relaxed)) {
            if (session.hosted().render(256) != noErr) break;
            renders.fetch_add(1, std::memory_order_relaxed);
        }
    });

    uint64_t blocksSeen = 0;
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(session.openPanel());
        // Let blocks arrive, then free the panel with blocks in flight.
        const uint64_t start = renders.load(std::memory_order_relaxed);
        while (renders.load(std::memory_order_relaxed) < start + 16) {
            session.runLoopOnce();
            std::this_thread::yield();
        }
        session.runLoopOnce();
        blocksSeen += static_cast<uint64_t>(session.number("blocks") + session.number("dropped"));
        session.closePanel();
        // Whatever the freed panel left in the run loop must not run.
        session.runLoopOnce();
    }
    stop.store(true);
    renderer.join();
    EXPECT_GT(blocksSeen, 0u);
}

}  // namespace
}  // namespace lumo::test
