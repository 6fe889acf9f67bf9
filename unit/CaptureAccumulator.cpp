#include "CaptureAccumulator.h"
#include <algorithm>
#include <cstring>
#include <thread>

void CaptureAccumulator::Create(double sampleRateHz) {
    mMixBuffer.clear();
    mMixFrames = 0;
    mMixValid = false;
    mCaptureIndex = 0;
    mCaptureLength = TunerCaptureBlockLength(sampleRateHz);
    mCaptureBuffer.assign(mCaptureLength, 0.0f);
    mMixCount = 0;
    mCaptureContext.store(nullptr, std::memory_order_seq_cst);
    mCaptureCallback.store(nullptr, std::memory_order_seq_cst);
}

void CaptureAccumulator::Restart(double sampleRateHz) {
    UInt32 length = TunerCaptureBlockLength(sampleRateHz);
    mCaptureBuffer.resize(length);  // may throw; then nothing has changed
    mCaptureIndex = 0;
    mCaptureLength = length;
    mMixCount = 0;
    mMixValid = false;
}

void CaptureAccumulator::ReserveMix(UInt32 maxFrames) {
    if (mMixBuffer.size() < maxFrames) mMixBuffer.assign(maxFrames, 0.0f);
    mMixValid = false;
}

void CaptureAccumulator::Release() {
    std::vector<Float32>().swap(mCaptureBuffer);
    std::vector<Float32>().swap(mMixBuffer);
    mMixValid = false;
}

// [render thread]; no locks, no allocation
void CaptureAccumulator::Process(UInt32 channel, UInt32 channelCount, const Float32* src, Float32* dst,
                                 UInt32 frames, UInt32 stride) {
    if (dst != src) {
        if (stride == 1) std::memmove(dst, src, size_t(frames) * sizeof(Float32));
        else
            for (UInt32 i = 0; i < frames; ++i) dst[size_t(i) * stride] = src[size_t(i) * stride];
    }
    mMixCount = mMixCount + 1;
    bool mixUsable = frames <= mMixBuffer.size();
    if (mixUsable) {
        Float32* mix = mMixBuffer.data();
        if (mMixCount == 1) {
            // The first channel of a call starts the mix: the same sum onto
            // zero as into a zeroed buffer, without a pass to zero it first.
            mMixFrames = frames;
            mMixValid = true;
            if (stride == 1)
                for (UInt32 i = 0; i < frames; ++i) mix[i] = src[i] + 0.0f;
            else
                for (UInt32 i = 0; i < frames; ++i) mix[i] = src[size_t(i) * stride] + 0.0f;
        } else {
            if (!mMixValid || mMixFrames != frames) {
                std::fill_n(mix, frames, 0.0f);
                mMixFrames = frames;
                mMixValid = true;
            }
            // The common unit stride gets a loop the compiler can vectorise.
            if (stride == 1)
                for (UInt32 i = 0; i < frames; ++i) mix[i] = src[i] + mix[i];
            else
                for (UInt32 i = 0; i < frames; ++i) mix[i] = src[size_t(i) * stride] + mix[i];
        }
    }
    if (channel != channelCount - 1u) return;
    if (!mixUsable) {
        mDroppedFrames.fetch_add(frames, std::memory_order_relaxed);
        mMixCount = 0;
        return;
    }
    if (!mMixValid) return;
    Float32* mix = mMixBuffer.data();
    const Float32 count = Float32(mMixCount);
    // In runs up to the end of the block, so each run is one plain loop.
    UInt32 index = mCaptureIndex;
    for (UInt32 done = 0; done < mMixFrames;) {
        const UInt32 run = std::min(mMixFrames - done, mCaptureLength - index);
        const Float32* from = mix + done;
        Float32* to = mCaptureBuffer.data() + index;
        for (UInt32 i = 0; i < run; ++i) to[i] = from[i] / count;
        done += run;
        index += run;
        if (index == mCaptureLength) {
            mCaptureIndex = index;
            Deliver();
            index = 0;
        }
    }
    mCaptureIndex = index;
    mMixCount = 0;
}

// [render thread]; no locks, no allocation
void CaptureAccumulator::Deliver() {
    mCallbackSequence.fetch_add(1, std::memory_order_seq_cst);
    CaptureCallback callback = mCaptureCallback.load(std::memory_order_seq_cst);
    void* context = mCaptureContext.load(std::memory_order_seq_cst);
    if (callback && context) callback(context, mCaptureBuffer.data(), mCaptureLength);
    mCallbackSequence.fetch_add(1, std::memory_order_release);
}

// [main thread]
void CaptureAccumulator::WaitForCallbackInFlight() const {
    uint64_t seen = mCallbackSequence.load(std::memory_order_seq_cst);
    if ((seen & 1) == 0) return;
    // Any later section reads the new link, so only this one is waited for.
    while (mCallbackSequence.load(std::memory_order_acquire) == seen) std::this_thread::yield();
}

void CaptureAccumulator::SetCallback(CaptureCallback callback) {
    mCaptureCallback.store(callback, std::memory_order_seq_cst);
    WaitForCallbackInFlight();
}

void CaptureAccumulator::SetContext(void* context) {
    mCaptureContext.store(context, std::memory_order_seq_cst);
    WaitForCallbackInFlight();
}
