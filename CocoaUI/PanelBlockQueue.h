#pragma once
// Capture blocks on their way from the render thread to the main thread: a
// bounded ring of preallocated slots, one producer (the unit's render thread)
// and one consumer (the panel on the main thread). Nothing here locks or
// allocates after construction. A block that finds the ring full, or that is
// longer than a slot, is dropped and counted; the producer never waits.
#include <atomic>
#include <cstdint>
#include <memory>

class PanelBlockQueue {
public:
    // [main thread]
    PanelBlockQueue(uint32_t slotCount, uint32_t slotFrames);
    PanelBlockQueue(const PanelBlockQueue&) = delete;
    PanelBlockQueue& operator=(const PanelBlockQueue&) = delete;

    uint32_t slotCount() const { return mSlotCount; }
    uint32_t slotFrames() const { return mSlotFrames; }

    // Copies the block into the next free slot. false: dropped and counted.
    // [render thread]; no locks, no allocation
    bool push(const float* samples, uint32_t frameCount) noexcept;

    // Hands each block queued when the call began to `consume`, oldest first,
    // and frees its slot once `consume` returns. A block pushed meanwhile waits
    // for the next call, so a busy producer cannot keep the consumer here.
    // Answers the number of blocks handed over. [main thread]
    template <class Consume>
    uint64_t drain(Consume&& consume);

    // [any thread]
    uint64_t droppedCount() const noexcept;
    uint64_t pushedCount() const noexcept;

private:
    float* slot(uint64_t position) const { return mSamples.get() + (position % mSlotCount) * mSlotFrames; }

    const uint32_t mSlotCount;
    const uint32_t mSlotFrames;
    std::unique_ptr<float[]> mSamples;     // mSlotCount * mSlotFrames
    std::unique_ptr<uint32_t[]> mFrames;   // frame count of each slot
    // Positions count up forever (64 bits do not wrap in practice); a slot is
    // position % mSlotCount. Only the producer stores mWrite, only the consumer mRead.
    std::atomic<uint64_t> mWrite{0};
    std::atomic<uint64_t> mRead{0};
    std::atomic<uint64_t> mDropped{0};
};

template <class Consume>
uint64_t PanelBlockQueue::drain(Consume&& consume) {
    // Acquire pairs with the producer's release: the slot's samples and frame
    // count written before mWrite moved are visible here.
    const uint64_t end = mWrite.load(std::memory_order_acquire);
    // Relaxed: only this thread stores mRead.
    uint64_t read = mRead.load(std::memory_order_relaxed);
    const uint64_t first = read;
    for (; read < end; ++read) {
        struct Release {
            std::atomic<uint64_t>& position;
            uint64_t next;
            // Release: the producer may reuse the slot only after we have read it.
            ~Release() { position.store(next, std::memory_order_release); }
        } release{mRead, read + 1};
        consume(static_cast<const float*>(slot(read)), mFrames[read % mSlotCount]);
    }
    return read - first;
}
