#include "TunerPlugin.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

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
                  host.map->map(h, LV2_ATOM__String),     host.map->map(h, LV2_ATOM__Int),
                  host.map->map(h, kScaleStateKey),       host.map->map(h, kScaleMapStateKey)};
        mCaptureUrids = CaptureUrids(*host.map);
        lv2_atom_forge_init(&mForge, const_cast<LV2_URID_Map*>(host.map));
        mMapped = true;
    }
    mCapture.Create(sampleRateHz);
    mBlockLength = TunerCaptureBlockLength(sampleRateHz);
    // Slots a whole number of cache lines apart: the worker reads one while
    // the render thread writes the next.
    mSlotStride = (size_t(mBlockLength) + 15) / 16 * 16;
    if (mWorker != nullptr) mHandOver.assign(mSlotStride * kHandOverSlots, 0.0f);
    if (mMapped) mSendQueue.assign(size_t(mBlockLength) * kSendSlots, 0.0f);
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
        if (isControlInput(port)) mControls[port] = static_cast<const float*>(data);
        else mOutputs[port] = static_cast<float*>(data);
        return;
    }
    if (port == kPortControl) mControlIn = static_cast<const LV2_Atom_Sequence*>(data);
    if (port == kPortNotify) mNotify = static_cast<LV2_Atom_Sequence*>(data);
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
    // A UI that asked keeps listening; the blocks count anew.
    mBlocksCompleted = 0;
    mBlocksDropped = 0;
    mSendCount = 0;
    mSendOffset = 0;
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
    readRequests();
    openNotify();
    bool connected = true;
    for (uint32_t c = 0; c < mChannels; ++c)
        if (mInputs[c] == nullptr || mAudioOutputs[c] == nullptr) connected = false;
    if (connected) {
        for (uint32_t done = 0; done < frames;) {
            const uint32_t slice = std::min(frames - done, kSliceFrames);
            for (uint32_t c = 0; c < mChannels; ++c)
                mCapture.Process(c, mChannels, mInputs[c] + done, mAudioOutputs[c] + done, slice, 1);
            done += slice;
        }
        showReadout();
    }
    closeNotify();
}

// [render thread] no locks, no allocation. Read through copies: some hosts'
// sequences are only 4-byte aligned (jalv 1.6's), their events' 8-byte times too.
void TunerPlugin::readRequests() {
    if (mControlIn == nullptr || !mMapped) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(mControlIn);
    uint32_t size = 0;
    std::memcpy(&size, bytes + offsetof(LV2_Atom, size), sizeof size);
    const size_t end = sizeof(LV2_Atom) + size_t(size);
    for (size_t at = sizeof(LV2_Atom_Sequence); at + sizeof(LV2_Atom_Event) <= end;) {
        LV2_Atom atom;
        std::memcpy(&atom, bytes + at + offsetof(LV2_Atom_Event, body), sizeof atom);
        // In 64 bits: a size near 4 GiB must not wrap the step to nothing.
        const uint64_t next = at + ((uint64_t(sizeof(LV2_Atom_Event)) + atom.size + 7u) & ~uint64_t(7));
        if (next > end) break;
        if (mCaptureUrids.isObject(atom.type) && atom.size >= sizeof(LV2_Atom_Object_Body)) {
            LV2_Atom_Object_Body object;
            std::memcpy(&object, bytes + at + sizeof(LV2_Atom_Event), sizeof object);
            if (object.otype == mCaptureUrids.on) {
                mUiListening = true;
            } else if (object.otype == mCaptureUrids.off) {
                mUiListening = false;
                mSendCount = 0;
                mSendOffset = 0;
            }
        }
        at = next;
    }
}

// [render thread] no locks, no allocation. The notify port gets a sequence at
// every run, empty or not; blocks still waiting go first.
void TunerPlugin::openNotify() {
    mNotifyOpen = false;
    if (mNotify == nullptr) return;
    if (!mMapped) {
        mNotify->atom.size = 0;
        return;
    }
    // The host's capacity, counted as the whole buffer as the examples do.
    mNotifyCapacity = mNotify->atom.size;
    lv2_atom_forge_set_buffer(&mForge, reinterpret_cast<uint8_t*>(mNotify), mNotifyCapacity);
    if (!lv2_atom_forge_sequence_head(&mForge, &mNotifyFrame, 0)) {
        mNotify->atom.size = 0;
        return;
    }
    mNotifyOpen = true;
    while (mSendCount > 0) {
        const float* block = mSendQueue.data() + size_t(mSendFirst) * mBlockLength;
        mSendOffset = sendChunks(block, mSendBlock[mSendFirst], mSendDropped[mSendFirst], mSendOffset);
        if (mSendOffset < mBlockLength) break;
        mSendOffset = 0;
        mSendFirst = (mSendFirst + 1) % kSendSlots;
        --mSendCount;
    }
}

// [render thread] no locks, no allocation
void TunerPlugin::closeNotify() {
    if (mNotifyOpen) lv2_atom_forge_pop(&mForge, &mNotifyFrame);
    mNotifyOpen = false;
}

// [render thread] no locks, no allocation. Straight into the notify port when
// nothing waits before it and there is room; what does not fit waits in the
// queue, and a block that finds the queue full is dropped and counted.
void TunerPlugin::offerToUi(const float* samples, uint32_t frameCount) {
    if (frameCount != mBlockLength) {
        ++mBlocksDropped;
        return;
    }
    uint32_t sent = 0;
    if (mSendCount == 0) {
        sent = sendChunks(samples, mBlocksCompleted, mBlocksDropped, 0);
        if (sent == mBlockLength) return;
    }
    if (mSendCount == kSendSlots) {
        ++mBlocksDropped;
        return;
    }
    const uint32_t slot = (mSendFirst + mSendCount) % kSendSlots;
    std::copy_n(samples, frameCount, mSendQueue.data() + size_t(slot) * mBlockLength);
    mSendBlock[slot] = mBlocksCompleted;
    mSendDropped[slot] = mBlocksDropped;
    if (mSendCount == 0) mSendOffset = sent;
    ++mSendCount;
}

// [render thread] no locks, no allocation. Chunks of `block` from `offset`
// on, as many as fit whole; answers the offset reached. `dropped`: the blocks
// dropped before this one.
uint32_t TunerPlugin::sendChunks(const float* block, uint64_t number, uint64_t dropped, uint32_t offset) {
    if (!mNotifyOpen) return offset;
    // Chunks smaller than this wait for a run with more room, unless they end a block.
    constexpr uint32_t kSmallestChunk = 256;
    while (offset < mBlockLength && mForge.offset <= mNotifyCapacity) {
        const uint32_t left = mBlockLength - offset;
        const uint32_t room = mNotifyCapacity - mForge.offset;
        if (room < captureChunkEventBytes(1)) break;
        uint32_t frames = std::min({left, kCaptureChunkFrames, (room - captureChunkEventBytes(0)) / 4u});
        while (frames > 0 && captureChunkEventBytes(frames) > room) --frames;
        if (frames == 0 || (frames < left && frames < kSmallestChunk)) break;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&mForge, 0);
        lv2_atom_forge_object(&mForge, &object, 0, mCaptureUrids.chunk);
        lv2_atom_forge_key(&mForge, mCaptureUrids.block);
        lv2_atom_forge_long(&mForge, int64_t(number));
        lv2_atom_forge_key(&mForge, mCaptureUrids.length);
        lv2_atom_forge_int(&mForge, int32_t(mBlockLength));
        lv2_atom_forge_key(&mForge, mCaptureUrids.offset);
        lv2_atom_forge_int(&mForge, int32_t(offset));
        lv2_atom_forge_key(&mForge, mCaptureUrids.dropped);
        lv2_atom_forge_long(&mForge, int64_t(dropped));
        lv2_atom_forge_key(&mForge, mCaptureUrids.rate);
        lv2_atom_forge_double(&mForge, mSampleRateHz);
        lv2_atom_forge_key(&mForge, mCaptureUrids.samples);
        lv2_atom_forge_vector(&mForge, sizeof(float), mCaptureUrids.atomFloat, frames, block + offset);
        lv2_atom_forge_pop(&mForge, &object);
        offset += frames;
    }
    return offset;
}

// [render thread] no locks, no allocation
void TunerPlugin::showReadout() {
    const ReadoutValues& v = mShown;
    const float shown[kControlPortCount] = {0, 0, 0, 0, v.frequencyHz, v.midiNote, v.cents, v.inTune, v.level,
                                            v.preciseHz, v.preciseCents};
    for (uint32_t port = kPortFrequency; port < kControlPortCount; ++port)
        if (!isControlInput(port) && mOutputs[port] != nullptr) *mOutputs[port] = shown[port];
}

// [render thread] no locks, no allocation
void TunerPlugin::onBlock(void* context, const float* samples, uint32_t frameCount) {
    auto* self = static_cast<TunerPlugin*>(context);
    ++self->mBlocksCompleted;
    if (self->mUiListening) self->offerToUi(samples, frameCount);
    self->mFramesSinceHandOver += frameCount;
    if (self->mWorker == nullptr || frameCount != self->mBlockLength) {
        self->mReadout.addBlock(samples, frameCount, self->mFramesSinceHandOver, self->settings(), self->mRows,
                                self->mScale);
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
    const BlockMessage message{slot, frameCount, self->mFramesSinceHandOver, self->mGap, self->settings(),
                               self->mScale};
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
                      message.elapsedFrames, message.settings, mRows, message.scale);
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
