/*
 * Opens a tuner unit with its panel and drives both from the main run loop, on virtual time or the
 * wall clock. The constructor ends in settle(); pass() then moves audio time on. Clock and run
 * loop are reached by static calls, so no session owns them.
 */
#include "TunerSession.h"

#include "TunerUnitProperties.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"

namespace lumo::host {
namespace {

// Virtual time starts here rather than at 0, so that nothing in the panel
// mistakes the first instants for "never".
constexpr double kVirtualClockStart = 1000.0;
constexpr double kSettleSeconds = 0.05;
static_assert(kSettleSeconds > kTunerPanelListenerIntervalSeconds, "a settle lets the listener deliver");

}  // namespace

TunerSession::TunerSession(const SessionConfig& config) {
    NSRunLoop::makeCurrentThreadMain();
    // A clock that is already virtual keeps its time, so a second session does not jump back to
    // 1000.
    if (config.wallClock) Clock::useWall();
    else if (!Clock::isVirtual()) Clock::useVirtual(kVirtualClockStart);
    mUnit = std::make_unique<UnitHost>(findTunerComponent(config.bundlePath), config.bundlePath);
    mUnit->configure(config.sampleRate, config.channels, config.maximumFrames);
    if (config.state) mUnit->restoreState(config.state, config.stateFile);
    mUnit->initialize();
    mPanel = std::make_unique<PanelHost>(mUnit->unit());
    mReader = std::make_unique<PanelReader>(*mPanel);
    settle();
}

TunerSession::~TunerSession() {
    mReader.reset();
    mPanel.reset();
    // Runs what the closed panel left queued while the unit still exists.
    NSRunLoop::mainRunLoop()->runUntilIdle();
    mUnit.reset();
}

void TunerSession::pass(double seconds) {
    Clock::advance(seconds);
    NSRunLoop::mainRunLoop()->runOnce(NSDefaultRunLoopMode);
}

void TunerSession::settle() {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->runUntilIdle(NSDefaultRunLoopMode);
    if (!Clock::isVirtual()) {
        loop->runUntilDate(Clock::now() + 2 * kSettleSeconds, NSDefaultRunLoopMode);
        return;
    }
    // Two steps of 0.05 s make 0.1 s, the same span as the wall clock's wait.
    for (int i = 0; i < 2; ++i) {
        Clock::advance(kSettleSeconds);
        loop->runUntilIdle(NSDefaultRunLoopMode);
    }
}

}  // namespace lumo::host
