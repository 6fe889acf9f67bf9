#pragma once
// The capture state of one tuner unit: passes each channel through, mixes the
// channels to mono and cuts the mix into blocks of `capture block length`
// frames, each handed to the installed CaptureCallback the moment it is full.
#include "TunerUnitProperties.h"
#include <atomic>
#include <vector>

class CaptureAccumulator {
public:
    static bool AcceptsSampleRate(double sampleRateHz) { return TunerAcceptsSampleRate(sampleRateHz); }

    // [main thread]: construction, reset and initialization; never during a render
    void Create(double sampleRateHz);
    void Restart(double sampleRateHz);
    void ReserveMix(UInt32 maxFrames);
    void Release();

    // [render thread]; no locks, no allocation. Channels arrive in order 0 ... n-1.
    void Process(UInt32 channel, UInt32 channelCount, const Float32* src, Float32* dst, UInt32 frames, UInt32 stride);

    // [main thread] Returns once no callback that may have read the old value
    // is still running; the render side never waits for this.
    void SetCallback(CaptureCallback callback);
    void SetContext(void* context);
    CaptureCallback Callback() const { return mCaptureCallback.load(std::memory_order_seq_cst); }
    void* Context() const { return mCaptureContext.load(std::memory_order_seq_cst); }

    // [render thread] from the callback, or while no render runs: the blocks
    // from the next on are written straight into `storage` (BlockLength()
    // frames, valid until replaced), so a consumer that keeps blocks need not
    // copy them; null goes back to the accumulator's own buffer, as Create and
    // Restart do.
    void WriteNextBlockInto(Float32* storage) { mBlock = storage ? storage : mCaptureBuffer.data(); }

    // [main thread], not during a render: the frames of each block handed on.
    UInt32 BlockLength() const { return mCaptureLength; }

    // What the last channel's samples are added to on their way into the
    // block: nothing (the mix already holds the sum), zero (the first channel:
    // the same sum as into a zeroed buffer), or the mix.
    enum class MixOnto { Nothing, Zero, Mix };

private:
    // The mean of the mix frames into the block, delivering each full block;
    // copies src to copyTo (when set) in the same pass. [render thread]; no
    // locks, no allocation.
    void MixIntoBlock(const Float32* src, Float32* copyTo, MixOnto onto);
    // [render thread]; no locks, no allocation
    void Deliver();
    // [main thread]
    void WaitForCallbackInFlight() const;

    std::vector<Float32> mCaptureBuffer;
    Float32* mBlock = nullptr;  // where the block being filled is written
    UInt32 mCaptureLength = 0;
    UInt32 mCaptureIndex = 0;
    // Reserved at initialization for the maximum frames per slice; "none" in
    // the steps is mMixValid == false, and remaking it is zeroing mMixFrames.
    std::vector<Float32> mMixBuffer;
    UInt32 mMixFrames = 0;
    bool mMixValid = false;
    UInt32 mMixCount = 0;

    // Written by the main thread, read by the render thread once per block:
    // seq_cst pairs each store with the writer's later look at the sequence.
    std::atomic<CaptureCallback> mCaptureCallback{nullptr};
    std::atomic<void*> mCaptureContext{nullptr};
    // Odd while the render thread is between reading the link and returning
    // from the callback. Entry is seq_cst (it must precede the link loads in
    // the single order the writer also takes part in); exit is release (what
    // the callback wrote happens before the writer sees the count move on).
    std::atomic<uint64_t> mCallbackSequence{0};

    static_assert(std::atomic<CaptureCallback>::is_always_lock_free && sizeof(CaptureCallback) == 8);
    static_assert(std::atomic<void*>::is_always_lock_free && sizeof(void*) == 8);
};
