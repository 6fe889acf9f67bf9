#pragma once
// Samples handed from the audio thread to the main thread without a lock: one
// writer, one reader, a fixed capacity. What does not fit is counted, not
// written, so the reader learns of a gap rather than reading a splice.
#include <algorithm>
#include <bit>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::live {

class SampleRing {
public:
    // [main thread] Room for at least `capacity` samples. Allocates.
    explicit SampleRing(std::size_t capacity) : mSamples(std::bit_ceil(std::max<std::size_t>(capacity, 2))) {}

    // [render thread] All of `count` samples, or none when they do not fit
    // (then counted as lost). No lock, no allocation.
    void write(const float* samples, std::size_t count) noexcept {
        const uint64_t head = mHead.load(std::memory_order_relaxed);
        // acquire: the reader is done with the room it gave back.
        const uint64_t tail = mTail.load(std::memory_order_acquire);
        if (mSamples.size() - (head - tail) < count) {
            mLost.fetch_add(count, std::memory_order_relaxed);
            return;
        }
        const std::size_t mask = mSamples.size() - 1;
        for (std::size_t i = 0; i < count; ++i) mSamples[(head + i) & mask] = samples[i];
        // release: the samples are in place before the reader sees them.
        mHead.store(head + count, std::memory_order_release);
    }

    // [main thread] Up to `most` samples into `out`, oldest first; how many.
    std::size_t read(float* out, std::size_t most) noexcept {
        const uint64_t tail = mTail.load(std::memory_order_relaxed);
        const uint64_t head = mHead.load(std::memory_order_acquire);
        const std::size_t n = std::size_t(std::min<uint64_t>(head - tail, most));
        const std::size_t mask = mSamples.size() - 1;
        for (std::size_t i = 0; i < n; ++i) out[i] = mSamples[(tail + i) & mask];
        mTail.store(tail + n, std::memory_order_release);
        return n;
    }

    // [any thread] Samples refused for want of room so far. relaxed: a tally.
    uint64_t lost() const noexcept { return mLost.load(std::memory_order_relaxed); }
    std::size_t capacity() const { return mSamples.size(); }

private:
    std::vector<float> mSamples;
    std::atomic<uint64_t> mHead{0}, mTail{0};
    std::atomic<uint64_t> mLost{0};
};

}  // namespace lumo::live
