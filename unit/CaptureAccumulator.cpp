#include "CaptureAccumulator.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

void CaptureAccumulator::Create(double sampleRateHz) {
    mMixBuffer.clear();
    mMixFrames = 0;
    mMixValid = false;
    mCaptureIndex = 0;
    mCaptureLength = TunerCaptureBlockLength(sampleRateHz);
    mCaptureBuffer.assign(mCaptureLength, 0.0f);
    mBlock = mCaptureBuffer.data();
    mMixCount = 0;
    mCaptureContext.store(nullptr, std::memory_order_seq_cst);
    mCaptureCallback.store(nullptr, std::memory_order_seq_cst);
}

void CaptureAccumulator::Restart(double sampleRateHz) {
    UInt32 length = TunerCaptureBlockLength(sampleRateHz);
    mCaptureBuffer.resize(length);  // may throw; then nothing has changed
    mBlock = mCaptureBuffer.data();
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
    mBlock = nullptr;
    mMixValid = false;
}

namespace {

// How the last channel's sum becomes the mean. Dividing by a power of two and
// multiplying by its reciprocal round the same exact quotient, so both give
// the same bits; one channel needs neither.
enum class Mean { Sum, Multiply, Divide };
using Onto = CaptureAccumulator::MixOnto;

// One pass over a channel in unit stride: the pass-through copy when src and
// dst are apart, and the channel's share of the mix into `to` (the mix, or
// the block for the last channel).
template <bool kCopy, Onto kOnto, Mean kMean>
void MixPass(const Float32* __restrict src, Float32* __restrict dst, const Float32* mix, Float32* to, UInt32 frames,
             Float32 factor) {
    for (UInt32 i = 0; i < frames; ++i) {
        const Float32 s = src[i];
        if constexpr (kCopy) dst[i] = s;
        Float32 v = s;
        if constexpr (kOnto == Onto::Zero) v = s + 0.0f;
        else if constexpr (kOnto == Onto::Mix) v = s + mix[i];
        if constexpr (kMean == Mean::Multiply) v = v * factor;
        else if constexpr (kMean == Mean::Divide) v = v / factor;
        to[i] = v;
    }
}

using MixPassFn = void (*)(const Float32*, Float32*, const Float32*, Float32*, UInt32, Float32);

template <bool kCopy, Onto kOnto>
MixPassFn ChooseMean(Mean mean) {
    switch (mean) {
    case Mean::Sum: return &MixPass<kCopy, kOnto, Mean::Sum>;
    case Mean::Multiply: return &MixPass<kCopy, kOnto, Mean::Multiply>;
    case Mean::Divide: break;
    }
    return &MixPass<kCopy, kOnto, Mean::Divide>;
}

MixPassFn ChooseMixPass(bool copy, Onto onto, Mean mean) {
    if (onto == Onto::Nothing) return ChooseMean<false, Onto::Nothing>(mean);
    if (copy) return onto == Onto::Zero ? ChooseMean<true, Onto::Zero>(mean) : ChooseMean<true, Onto::Mix>(mean);
    return onto == Onto::Zero ? ChooseMean<false, Onto::Zero>(mean) : ChooseMean<false, Onto::Mix>(mean);
}

bool PowerOfTwo(UInt32 n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

void CaptureAccumulator::Process(UInt32 channel, UInt32 channelCount, const Float32* src, Float32* dst,
                                 UInt32 frames, UInt32 stride) {
    const bool last = channel == channelCount - 1u;
    const bool mixUsable = frames <= mMixBuffer.size();
    // Memory shared in part is copied first and read back as copied; apart,
    // the copy rides along in the mixing pass.
    const size_t bytes = size_t(frames) * sizeof(Float32);
    const uintptr_t from = reinterpret_cast<uintptr_t>(src), to = reinterpret_cast<uintptr_t>(dst);
    const bool apart = to + bytes <= from || from + bytes <= to;
    const bool fuse = stride == 1 && mixUsable && apart;
    if (dst != src && !fuse) {
        if (stride == 1) std::memmove(dst, src, bytes);
        else
            for (UInt32 i = 0; i < frames; ++i) dst[size_t(i) * stride] = src[size_t(i) * stride];
    }
    mMixCount = mMixCount + 1;
    if (mixUsable) {
        Float32* mix = mMixBuffer.data();
        // The first channel of a call starts the mix; a mix left from a call of
        // another size starts again from zero.
        const bool add = mMixCount != 1 && mMixValid && mMixFrames == frames;
        mMixFrames = frames;
        mMixValid = true;
        if (stride == 1 && last) {
            MixIntoBlock(src, fuse ? dst : nullptr, add ? Onto::Mix : Onto::Zero);
            return;
        }
        if (stride == 1) {
            ChooseMixPass(fuse, add ? Onto::Mix : Onto::Zero, Mean::Sum)(src, dst, mix, mix, frames, 1.0f);
        } else if (add) {
            for (UInt32 i = 0; i < frames; ++i) mix[i] = src[size_t(i) * stride] + mix[i];
        } else {
            for (UInt32 i = 0; i < frames; ++i) mix[i] = src[size_t(i) * stride] + 0.0f;
        }
    }
    if (!last) return;
    // A render call larger than the reserved mix is not captured.
    if (!mixUsable) {
        mMixCount = 0;
        return;
    }
    MixIntoBlock(mMixBuffer.data(), nullptr, Onto::Nothing);
}

void CaptureAccumulator::MixIntoBlock(const Float32* src, Float32* copyTo, MixOnto onto) {
    const UInt32 frames = mMixFrames;
    const Float32* mix = mMixBuffer.data();
    const UInt32 count = mMixCount;
    const Mean mean = count == 1 ? Mean::Sum : PowerOfTwo(count) ? Mean::Multiply : Mean::Divide;
    const Float32 factor = mean == Mean::Multiply ? 1.0f / Float32(count) : Float32(count);
    const MixPassFn pass = ChooseMixPass(copyTo != nullptr, onto, mean);
    // In runs up to the end of the block, so each run is one plain loop.
    UInt32 index = mCaptureIndex;
    for (UInt32 done = 0; done < frames;) {
        const UInt32 run = std::min(frames - done, mCaptureLength - index);
        pass(src + done, copyTo ? copyTo + done : nullptr, mix + done, mBlock + index, run, factor);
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

void CaptureAccumulator::Deliver() {
    mCallbackSequence.fetch_add(1, std::memory_order_seq_cst);
    CaptureCallback callback = mCaptureCallback.load(std::memory_order_seq_cst);
    void* context = mCaptureContext.load(std::memory_order_seq_cst);
    if (callback && context) callback(context, mBlock, mCaptureLength);
    mCallbackSequence.fetch_add(1, std::memory_order_release);
}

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
