#include "TunerPlugin.h"

#include <algorithm>
#include <new>

#include "core/NumericCast.h"

namespace lumo::lv2 {
namespace {

// Render calls longer than this are cut into slices of it, so the mix that the
// accumulator reserves up front holds any call a host makes.
constexpr uint32_t kSliceFrames = 4096;

}  // namespace

TunerPlugin* TunerPlugin::create(double sampleRateHz, uint32_t channels,
                                 std::span<const core::TemperamentTable> rows) {
    if (!CaptureAccumulator::AcceptsSampleRate(sampleRateHz) || channels < 1 || channels > kMaxChannels)
        return nullptr;
    try {
        return new TunerPlugin(sampleRateHz, channels, rows);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TunerPlugin::TunerPlugin(double sampleRateHz, uint32_t channels, std::span<const core::TemperamentTable> rows)
    : mSampleRateHz(sampleRateHz), mChannels(channels), mRows(rows) {
    mCapture.Create(sampleRateHz);
    mCapture.ReserveMix(kSliceFrames);
    mReadout.reset(sampleRateHz);
    mCapture.SetCallback(&TunerPlugin::onBlock);
    mCapture.SetContext(this);
}

TunerPlugin::~TunerPlugin() {
    mCapture.SetCallback(nullptr);
    mCapture.SetContext(nullptr);
    mCapture.Release();
}

void TunerPlugin::connect(uint32_t port, void* data) {
    if (port < kControlPortCount) {
        if (port <= kPortTranspose) mControls[port] = static_cast<const float*>(data);
        else mOutputs[port] = static_cast<float*>(data);
        return;
    }
    for (uint32_t c = 0; c < mChannels; ++c) {
        if (port == audioInputPort(c)) mInputs[c] = static_cast<const float*>(data);
        if (port == audioOutputPort(c)) mAudioOutputs[c] = static_cast<float*>(data);
    }
}

void TunerPlugin::activate() {
    mCapture.Restart(mSampleRateHz);
    mReadout.reset(mSampleRateHz);
}

core::TunerSettings TunerPlugin::settings() const {
    auto read = [this](Port port, float fallback) { return mControls[port] ? *mControls[port] : fallback; };
    core::TunerSettings s;
    s.referencePitchHz = read(kPortReference, s.referencePitchHz);
    s.tuning = core::truncToInt32(read(kPortTuning, 0.0f));
    s.tonic = core::truncToInt32(read(kPortTonic, 0.0f));
    s.transpose = core::truncToInt32(read(kPortTranspose, 0.0f));
    return s;
}

// [render thread] no locks, no allocation
void TunerPlugin::run(uint32_t frames) {
    for (uint32_t c = 0; c < mChannels; ++c)
        if (mInputs[c] == nullptr || mAudioOutputs[c] == nullptr) return;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t slice = std::min(frames - done, kSliceFrames);
        for (uint32_t c = 0; c < mChannels; ++c)
            mCapture.Process(c, mChannels, mInputs[c] + done, mAudioOutputs[c] + done, slice, 1);
        done += slice;
    }
    const ReadoutValues& v = mReadout.values();
    const float shown[kControlPortCount] = {0, 0, 0, 0, v.frequencyHz, v.midiNote, v.cents, v.inTune, v.level};
    for (uint32_t port = kPortFrequency; port < kControlPortCount; ++port)
        if (mOutputs[port] != nullptr) *mOutputs[port] = shown[port];
}

// [render thread] no locks, no allocation
void TunerPlugin::onBlock(void* context, const float* samples, uint32_t frameCount) {
    auto* self = static_cast<TunerPlugin*>(context);
    self->mReadout.addBlock(samples, frameCount, self->settings(), self->mRows);
}

}  // namespace lumo::lv2
