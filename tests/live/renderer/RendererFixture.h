#pragma once
// The tuner unit opened from the built bundle as the live host opens it, with
// a capture link that counts the blocks the render thread delivers.
#include "LiveRenderer.h"
#include "TunerUnitProperties.h"

#include <atomic>
#include <memory>

namespace livetest {

struct CountedUnit {
    CountedUnit(double rate, uint32_t channels, uint32_t maxFrames)
        : unit(lumo::host::findTunerComponent(LUMO_COMPONENT_DIR), LUMO_COMPONENT_DIR) {
        unit.configure(rate, channels, maxFrames);
        unit.initialize();
        CaptureCallback callback = &CountedUnit::count;
        void* context = this;
        AudioUnitSetProperty(unit.unit(), kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0, &callback, 8);
        AudioUnitSetProperty(unit.unit(), kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &context, 8);
    }
    ~CountedUnit() {
        void* none = nullptr;
        AudioUnitSetProperty(unit.unit(), kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Global, 0, &none, 8);
        AudioUnitSetProperty(unit.unit(), kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, 0, &none, 8);
    }
    // [render thread] The length first, then the count with release: whoever
    // acquires the count sees that block's length (or a later one's).
    static void count(void* self, const float*, uint32_t frames) {
        auto* u = static_cast<CountedUnit*>(self);
        u->lastBlockFrames.store(frames, std::memory_order_relaxed);
        u->blocks.fetch_add(1, std::memory_order_release);
    }

    lumo::host::UnitHost unit;
    std::atomic<uint64_t> blocks{0};
    std::atomic<uint32_t> lastBlockFrames{0};
};

}  // namespace livetest
