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
    mGate.open();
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
        // Unmonitored planes stay null: the unit renders in place in its own
        // buffers, and nothing is copied out that nobody plays.
        rendered = mUnit.renderSlice(input, output, frames) == noErr;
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
    mGate.open();
}

}  // namespace lumo::live
