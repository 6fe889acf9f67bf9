#include "TunerPlugin.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>

#include "TunerTemperaments.h"
#include "core/NumericCast.h"

namespace lumo::lv2 {
namespace {

// Render calls longer than this are cut into slices of it, so the mix that the
// accumulator reserves up front holds any call a host makes.
constexpr uint32_t kSliceFrames = 4096;

}  // namespace

TunerPlugin* TunerPlugin::create(double sampleRateHz, uint32_t channels,
                                 std::span<const core::TemperamentTable> rows, const HostFeatures& host) {
    if (!CaptureAccumulator::AcceptsSampleRate(sampleRateHz) || channels < 1 || channels > kMaxChannels)
        return nullptr;
    try {
        return new TunerPlugin(sampleRateHz, channels, rows, host);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TunerPlugin::TunerPlugin(double sampleRateHz, uint32_t channels, std::span<const core::TemperamentTable> rows,
                         const HostFeatures& host)
    : mSampleRateHz(sampleRateHz),
      mChannels(channels),
      mRows(rows),
      mWorker(host.worker),
      mTuning(shippedEqualTemperamentTitle(), shippedTemperamentTitles()),
      mReadout(sampleRateHz) {
    if (host.map != nullptr) {
        LV2_URID_Map_Handle h = host.map->handle;
        mUrids = {host.map->map(h, kTemperamentStateKey), host.map->map(h, kTuningStateKey),
                  host.map->map(h, LV2_ATOM__String), host.map->map(h, LV2_ATOM__Int)};
    }
    mCapture.Create(sampleRateHz);
    mBlockLength = TunerCaptureBlockLength(sampleRateHz);
    // Slots a whole number of cache lines apart: the worker reads one while
    // the render thread writes the next.
    mSlotStride = (size_t(mBlockLength) + 15) / 16 * 16;
    if (mWorker != nullptr) mHandOver.assign(mSlotStride * kHandOverSlots, 0.0f);
    mCapture.ReserveMix(kSliceFrames);
    mCapture.SetCallback(&TunerPlugin::onBlock);
    mCapture.SetContext(this);
    writeBlocksIntoSlots();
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

// A block still with the worker comes back into the fresh readout's history;
// hosts activate with their worker idle.
void TunerPlugin::activate() {
    mCapture.Restart(mSampleRateHz);
    writeBlocksIntoSlots();
    mReadout.reset();
    mShown = {};
    mFramesSinceHandOver = 0;
}

// The next block goes straight into the slot it will be handed over in.
void TunerPlugin::writeBlocksIntoSlots() {
    if (mWorker != nullptr && mSlotsHandedOver < kHandOverSlots) mCapture.WriteNextBlockInto(slot(mNextSlot));
}

int32_t TunerPlugin::portTuning() const {
    return mControls[kPortTuning] ? core::truncToInt32(*mControls[kPortTuning]) : 0;
}

// [render thread] no locks, no allocation
core::TunerSettings TunerPlugin::settings() {
    auto read = [this](Port port, float fallback) { return mControls[port] ? *mControls[port] : fallback; };
    core::TunerSettings s;
    s.referencePitchHz = read(kPortReference, s.referencePitchHz);
    s.tuning = mTuning.effective(portTuning());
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
    showReadout();
}

// [render thread] no locks, no allocation
void TunerPlugin::showReadout() {
    const ReadoutValues& v = mShown;
    const float shown[kControlPortCount] = {0, 0, 0, 0, v.frequencyHz, v.midiNote, v.cents, v.inTune, v.level,
                                            v.preciseHz, v.preciseCents};
    for (uint32_t port = kPortFrequency; port < kControlPortCount; ++port)
        if (mOutputs[port] != nullptr) *mOutputs[port] = shown[port];
}

// [render thread] no locks, no allocation
void TunerPlugin::onBlock(void* context, const float* samples, uint32_t frameCount) {
    auto* self = static_cast<TunerPlugin*>(context);
    self->mFramesSinceHandOver += frameCount;
    if (self->mWorker == nullptr || frameCount != self->mBlockLength) {
        self->mReadout.addBlock(samples, frameCount, self->mFramesSinceHandOver, self->settings(), self->mRows);
        self->mFramesSinceHandOver = 0;
        self->mShown = self->mReadout.values();
        return;
    }
    // Every slot with the worker: this block goes unread, its time counts.
    if (self->mSlotsHandedOver == kHandOverSlots) {
        self->mGap = true;
        return;
    }
    const uint32_t slot = self->mNextSlot;
    float* const into = self->slot(slot);
    // Mostly the block was written into the slot itself; after every slot was
    // out it was written into the accumulator's own buffer.
    if (samples != into) std::copy_n(samples, frameCount, into);
    const BlockMessage message{slot, frameCount, self->mFramesSinceHandOver, self->mGap, self->settings()};
    if (self->mWorker->schedule_work(self->mWorker->handle, sizeof message, &message) != LV2_WORKER_SUCCESS) {
        self->mGap = true;
        return;
    }
    self->mNextSlot = (slot + 1) % kHandOverSlots;
    ++self->mSlotsHandedOver;
    self->mGap = false;
    self->mFramesSinceHandOver = 0;
    self->mCapture.WriteNextBlockInto(self->mSlotsHandedOver < kHandOverSlots ? self->slot(self->mNextSlot) : nullptr);
}

// [worker thread]
LV2_Worker_Status TunerPlugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                    uint32_t size, const void* data) {
    if (size != sizeof(BlockMessage)) return LV2_WORKER_ERR_UNKNOWN;
    BlockMessage message;
    std::memcpy(&message, data, sizeof message);
    if (message.slot >= kHandOverSlots || message.frameCount != mBlockLength) return LV2_WORKER_ERR_UNKNOWN;
    if (message.afterGap) mReadout.restartPrecise();
    mReadout.addBlock(slot(message.slot), message.frameCount,
                      message.elapsedFrames, message.settings, mRows);
    const ReadoutValues values = mReadout.values();
    return respond(handle, sizeof values, &values);
}

// [render thread] no locks, no allocation
LV2_Worker_Status TunerPlugin::workResponse(uint32_t size, const void* data) {
    if (mSlotsHandedOver > 0) --mSlotsHandedOver;
    if (size != sizeof(ReadoutValues)) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&mShown, data, sizeof mShown);
    // Hosts read the outputs after the responses of a cycle: show it now.
    showReadout();
    return LV2_WORKER_SUCCESS;
}

}  // namespace lumo::lv2
