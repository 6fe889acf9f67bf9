#include "PanelBlockQueue.h"

#include <algorithm>
#include <cstring>

PanelBlockQueue::PanelBlockQueue(uint32_t slotCount, uint32_t slotFrames)
    : mSlotCount(std::max<uint32_t>(slotCount, 1)),
      mSlotFrames(slotFrames),
      mSamples(new float[static_cast<size_t>(mSlotCount) * slotFrames]()),
      mFrames(new uint32_t[mSlotCount]()) {}

bool PanelBlockQueue::push(const float* samples, uint32_t frameCount) noexcept {
    // Relaxed: only this thread stores mWrite.
    const uint64_t write = mWrite.load(std::memory_order_relaxed);
    // Acquire pairs with the consumer's release: it has finished reading the
    // slot we are about to overwrite.
    const uint64_t read = mRead.load(std::memory_order_acquire);
    if (frameCount > mSlotFrames || write - read >= mSlotCount || (frameCount > 0 && samples == nullptr)) {
        // Relaxed: a statistic; nothing is ordered by it.
        mDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (frameCount > 0) std::memcpy(slot(write), samples, static_cast<size_t>(frameCount) * sizeof(float));
    mFrames[write % mSlotCount] = frameCount;
    // Release: the samples and the frame count are visible before the slot is.
    mWrite.store(write + 1, std::memory_order_release);
    return true;
}

uint64_t PanelBlockQueue::droppedCount() const noexcept {
    // Relaxed: a statistic read for display.
    return mDropped.load(std::memory_order_relaxed);
}

uint64_t PanelBlockQueue::pushedCount() const noexcept {
    // Relaxed: a statistic read for display.
    return mWrite.load(std::memory_order_relaxed);
}
