// The panel links and unlinks the capture callback on its thread while the
// host renders on another. Once an unlink returns, no callback may still be
// running with the old context: the context is retired right after, and a
// callback that sees a retired context counts a violation. Run under
// ThreadSanitizer too: the callback's plain writes must happen before the
// unlinking thread's reads.
#include "CaptureLink.h"
#include "HostedUnit.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace lumo::test {
namespace {

struct Context {
    bool retired = false;  // plain on purpose: ordered only by the unit's handshake
    UInt64 calls = 0;
    Float32 lastSample = 0;
};

std::atomic<UInt64> gViolations{0};  // a lone counter; no ordering needed

void onBlock(void* context, const Float32* samples, UInt32 frames) {
    auto* c = static_cast<Context*>(context);
    if (c->retired) gViolations.fetch_add(1, std::memory_order_relaxed);
    ++c->calls;
    Float32 sum = 0;
    for (UInt32 i = 0; i < frames; ++i) sum += samples[i];
    c->lastSample = sum;
}

TEST(CaptureLinkRace, UnlinkWaitsForTheCallbackInFlight) {
    HostedUnit host{tunerComponent(), Entry::Factory};
    ASSERT_EQ(host.openStatus(), noErr);
    // 1375 Hz gives 100-frame blocks: one callback per render call of 100.
    ASSERT_EQ(host.configure(MakeFloat32Format(1375, 2), [](UInt32 c, UInt64 f) { return Float32(f % 50) + c; }),
              noErr);
    constexpr int kCycles = 3000;
    std::vector<Context> contexts(kCycles);
    std::atomic<bool> stop{false};  // a lone flag; the join orders the rest
    std::latch start(2);
    std::atomic<OSStatus> renderStatus{noErr};  // a lone status read after the join

    std::thread renderer([&] {
        start.arrive_and_wait();
        while (!stop.load(std::memory_order_relaxed))
            if (OSStatus err = host.render(100)) {
                renderStatus.store(err, std::memory_order_relaxed);
                return;
            }
    });

    start.arrive_and_wait();
    UInt64 totalCalls = 0;
    for (Context& c : contexts) {
        ASSERT_EQ(setCaptureLink(host.unit(), &onBlock, &c), noErr);
        for (int spin = 0; spin < 50; ++spin) std::this_thread::yield();
        ASSERT_EQ(setCaptureLink(host.unit(), nullptr, nullptr), noErr);
        c.retired = true;
        totalCalls += c.calls;
    }
    stop.store(true, std::memory_order_relaxed);
    renderer.join();
    EXPECT_EQ(renderStatus.load(), noErr);
    EXPECT_EQ(gViolations.load(), 0u);
    EXPECT_GT(totalCalls, 0u);
}

// One callback held inside the render thread while the panel's thread unlinks:
// the unlink must not return before the callback does. The callback waits for
// the unlink's return for a second; it must not see it.
struct Held {
    std::latch entered{1};
    std::promise<void> unlinked;
    std::future<void> unlinkedSeen = unlinked.get_future();
    bool sawUnlinkReturn = false;  // written by the callback, read after the join
};

void holdBlock(void* context, const Float32*, UInt32) {
    auto* h = static_cast<Held*>(context);
    h->entered.count_down();
    h->sawUnlinkReturn = h->unlinkedSeen.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
}

TEST(CaptureLinkRace, UnlinkReturnsOnlyAfterTheCallbackInFlightReturns) {
    HostedUnit host{tunerComponent(), Entry::Factory};
    ASSERT_EQ(host.openStatus(), noErr);
    // 1375 Hz gives 100-frame blocks: one render call of 100 delivers one.
    ASSERT_EQ(host.configure(MakeFloat32Format(1375, 1), [](UInt32, UInt64 f) { return Float32(f % 50); }), noErr);
    Held held;
    ASSERT_EQ(setCaptureLink(host.unit(), &holdBlock, &held), noErr);
    std::atomic<OSStatus> renderStatus{noErr};  // read after the join
    std::thread renderer([&] { renderStatus.store(host.render(100), std::memory_order_relaxed); });
    held.entered.wait();
    EXPECT_EQ(setCaptureLink(host.unit(), nullptr, nullptr), noErr);
    held.unlinked.set_value();
    renderer.join();
    EXPECT_EQ(renderStatus.load(), noErr);
    EXPECT_FALSE(held.sawUnlinkReturn);
}

}  // namespace
}  // namespace lumo::test
