#pragma once
// The audio callback: each period rendered through the tuner unit, whose
// output goes to the backend's monitor buffers when it has them and stays in
// the unit's own buffers otherwise. Everything it touches is made on the main
// thread while the gate is shut.
#include "AudioBackend.h"
#include "RenderGate.h"
#include "UnitHost.h"

#include <atomic>

namespace lumo::live {

class LiveRenderer final : public AudioProcessor {
public:
    // [main thread] The unit must be configured and initialized for `shape`.
    LiveRenderer(host::UnitHost& unit, const StreamShape& shape);

    // [render thread] no lock, no allocation, no system call, no exception
    void process(const float* const* input, float* const* output, uint32_t frames) noexcept override;

    // [main thread] Re-initializes the unit for a new rate or period size, the
    // audio thread held out meanwhile. Throws HostError (the gate stays shut),
    // also for another channel count: the planes a backend hands over are fixed.
    void reshape(const StreamShape& shape);
    const StreamShape& shape() const { return mShape; }

    // [any thread] Periods rendered as silence: the gate was shut, the period
    // was longer than the unit was set up for, or the unit refused it.
    uint64_t silentPeriods() const noexcept { return mSilent.load(std::memory_order_relaxed); }

private:
    host::UnitHost& mUnit;
    const uint32_t mChannels;
    StreamShape mShape;  // the render thread reads it only inside the gate
    RenderGate mGate;
    // relaxed: a tally that orders nothing else.
    std::atomic<uint64_t> mSilent{0};
};

}  // namespace lumo::live
