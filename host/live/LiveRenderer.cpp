#include "LiveRenderer.h"

#include "HostError.h"

#include <cstring>

namespace lumo::live {
namespace {

void silence(float* const* output, uint32_t channels, uint32_t frames) noexcept {
    for (uint32_t c = 0; c < channels; ++c)
        if (output[c]) std::memset(output[c], 0, frames * sizeof(float));
}

}  // namespace

LiveRenderer::LiveRenderer(host::UnitHost& unit, const StreamShape& shape)
    : mUnit(unit), mChannels(shape.channels), mShape(shape) {
    allocate();
    mGate.open();
}

void LiveRenderer::allocate() {
    mScratch.assign(mShape.channels, std::vector<float>(mShape.frames));
    mPlanes.assign(mShape.channels, nullptr);
}

void LiveRenderer::process(const float* const* input, float* const* output, uint32_t frames) noexcept {
    if (!mGate.tryEnter()) {
        silence(output, mChannels, frames);
        mSilent.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const uint32_t channels = mChannels;
    bool rendered = false;
    if (frames <= mShape.frames) {
        for (uint32_t c = 0; c < channels; ++c) mPlanes[c] = output[c] ? output[c] : mScratch[c].data();
        rendered = mUnit.renderSlice(input, mPlanes.data(), frames) == noErr;
    }
    mGate.leave();
    if (!rendered) {
        silence(output, channels, frames);
        mSilent.fetch_add(1, std::memory_order_relaxed);
    }
}

void LiveRenderer::reshape(const StreamShape& shape) {
    if (shape.channels != mChannels)
        throw host::HostError("the audio stream changed from " + std::to_string(mChannels) + " to " +
                              std::to_string(shape.channels) + " channels");
    mGate.close();
    mUnit.uninitialize();
    mUnit.configure(shape.sampleRate, shape.channels, shape.frames);
    mUnit.initialize();
    // The capture block's length follows the rate only from a reset on.
    mUnit.reset();
    mShape = shape;
    allocate();
    mGate.open();
}

}  // namespace lumo::live
