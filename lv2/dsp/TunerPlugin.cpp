#include "TunerPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include "OutputRanges.h"
#include "TunerParameters.h"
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
      mWorker(host.worker),
      mLog(host.log, host.map),
      mTuning(shippedEqualTemperamentTitle(), shippedTemperamentTitles()),
      mInlineReadout(sampleRateHz, StringMeasuring::Sparse),
      mWorkerReadout(sampleRateHz, host.worker != nullptr ? StringMeasuring::EveryBlock : StringMeasuring::Never),
      mCentsBound(shippedCentsBound()) {
    if (host.map != nullptr) {
        LV2_URID_Map_Handle h = host.map->handle;
        mUrids = {host.map->map(h, kTemperamentStateKey), host.map->map(h, kTuningStateKey),
                  host.map->map(h, LV2_ATOM__String),     host.map->map(h, LV2_ATOM__Int),
                  host.map->map(h, kScaleStateKey),       host.map->map(h, kScaleMapStateKey),
                  host.map->map(h, kTemperamentScaleStateKey)};
        mCaptureUrids = CaptureUrids(*host.map);
        mPatchUrids = PatchUrids(*host.map);
        lv2_atom_forge_init(&mForge, const_cast<LV2_URID_Map*>(host.map));
        mMapped = true;
    }
    mChoice.store(mWorkerChoice = keep(std::make_unique<const ScaleChoice>()));
    mTuningLists.push_back(TuningRows::load(rows, shippedTemperamentTitles(), mLog));
    mTunings = mLoadedTunings = mTuningLists.back().get();
    mTuning.setTitles(mTunings->titles());
    mCapture.Create(sampleRateHz);
    mBlockLength = TunerCaptureBlockLength(sampleRateHz);
    // Slots a whole number of cache lines apart: the worker reads one while
    // the render thread writes the next.
    mSlotStride = (size_t(mBlockLength) + 15) / 16 * 16;
    mLostAfterFrames = uint64_t(kLostJobSeconds * sampleRateHz);
    if (mWorker != nullptr) mHandOver.assign(mSlotStride * kHandOverSlots, 0.0f);
    if (mMapped) mSendQueue.assign(size_t(mBlockLength) * kSendSlots, 0.0f);
    mCapture.ReserveMix(kSliceFrames);
    mCapture.SetCallback(&TunerPlugin::onBlock);
    mCapture.SetContext(this);
    writeNextBlockIntoFreeSlot();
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

// Jobs and answers still on their way belong to the last activation: the
// worker starts its readout anew at the first job of this one, and answers of
// the last are ignored. Jobs still waiting keep their slots until they are
// read or taken as lost.
void TunerPlugin::activate() {
    mCapture.Restart(mSampleRateHz);
    ++mEpoch;
    mFrames = 0;
    mSlotSince.fill(0);
    writeNextBlockIntoFreeSlot();
    mInlineReadout.reset();
    mInlineEnd = 0;
    mShown = {};
    mShownEnd = 0;
    mWorkerSilent = false;
    // A UI that asked keeps listening; the blocks count anew.
    mBlocksCompleted = 0;
    mBlocksDropped = 0;
    mSendCount = 0;
    mSendOffset = 0;
}

// [render thread] no locks, no allocation. The next block goes straight into
// a slot it can be handed over in, when one is free.
void TunerPlugin::writeNextBlockIntoFreeSlot() {
    mWriteSlot = mWorker != nullptr ? freeSlot() : kNoSlot;
    mCapture.WriteNextBlockInto(mWriteSlot == kNoSlot ? nullptr : slot(mWriteSlot));
}

// [render thread] no locks, no allocation. A slot the worker gave back, or
// else one whose job waited longer than a host ever takes (a lost job).
uint32_t TunerPlugin::freeSlot() {
    for (uint32_t k = 0; k < kHandOverSlots; ++k) {
        const uint32_t s = (mNextSlot + k) % kHandOverSlots;
        if (mSlotState[s].load(std::memory_order_acquire) == kSlotFree) return s;
    }
    for (uint32_t s = 0; s < kHandOverSlots; ++s) {
        uint64_t tag = mSlotState[s].load(std::memory_order_acquire);
        if (tag >= kFirstTag && mFrames - mSlotSince[s] > mLostAfterFrames &&
            mSlotState[s].compare_exchange_strong(tag, kSlotFree, std::memory_order_acq_rel)) {
            mWorkerSilent = true;
            return s;
        }
    }
    return kNoSlot;
}

static_assert(kTunerParameters[kPortReference].id == kTunerParam_ReferencePitch &&
              kTunerParameters[kPortTuning].id == kTunerParam_Tuning &&
              kTunerParameters[kPortTonic].id == kTunerParam_Tonic &&
              kTunerParameters[kPortTranspose].id == kTunerParam_Transpose);

// An input port's value inside the range the port declares; NaN or an
// unconnected port reads as its default (the lock's: its minimum, none).
float TunerPlugin::control(Port port) const {
    const float* value = mControls[port];
    if (port == kPortLock || port == kPortPartial) {
        const PortRange range = pianoInputRange(port);
        if (value == nullptr || std::isnan(*value)) return range.minimum;
        return std::clamp(*value, range.minimum, range.maximum);
    }
    const TunerParameterRow& row = kTunerParameters[port];
    if (value == nullptr || std::isnan(*value)) return row.defaultValue;
    return std::clamp(*value, row.minimum, row.maximum);
}

PianoLock TunerPlugin::pianoLock() const {
    return {core::truncToInt32(control(kPortLock)), core::truncToInt32(control(kPortPartial))};
}

int32_t TunerPlugin::portTuning() const { return core::truncToInt32(control(kPortTuning)); }

core::TunerSettings TunerPlugin::settings() {
    core::TunerSettings s;
    s.referencePitchHz = control(kPortReference);
    s.tuning = mTuning.effective(portTuning());
    s.tonic = core::truncToInt32(control(kPortTonic));
    s.transpose = core::truncToInt32(control(kPortTranspose));
    return s;
}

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

// Read through copies: some hosts'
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
            const uint8_t* body = bytes + at + sizeof(LV2_Atom_Event);
            if (object.otype == mCaptureUrids.on) {
                mListeners.add(captureRequestListener(body, atom.size, mCaptureUrids));
                mUiListening = true;
            } else if (object.otype == mCaptureUrids.off) {
                mListeners.remove(captureRequestListener(body, atom.size, mCaptureUrids));
                mUiListening = mListeners.any();
                if (!mUiListening) {
                    mSendCount = 0;
                    mSendOffset = 0;
                }
            } else {
                readPatch(body, atom.size, object.otype);
            }
        }
        at = next;
    }
}

// The notify port gets a sequence at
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
    if (mTellChoice) tellChoice();
    while (mSendCount > 0) {
        const float* block = mSendQueue.data() + size_t(mSendFirst) * mBlockLength;
        mSendOffset = sendChunks(block, mSendBlock[mSendFirst], mSendDropped[mSendFirst], mSendOffset);
        if (mSendOffset < mBlockLength) break;
        mSendOffset = 0;
        mSendFirst = (mSendFirst + 1) % kSendSlots;
        --mSendCount;
    }
}

void TunerPlugin::closeNotify() {
    if (mNotifyOpen) lv2_atom_forge_pop(&mForge, &mNotifyFrame);
    mNotifyOpen = false;
}

// Straight into the notify port when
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

// Chunks of `block` from `offset`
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

void TunerPlugin::showReadout() {
    const ReadoutValues& v = mShown;
    const float shown[kControlPortCount] = {0,           0,           0,         0,         v.frequencyHz,
                                            v.midiNote,  v.cents,     v.inTune,  v.level,   v.preciseHz,
                                            v.preciseCents, 0,        v.degree,  0,         0,
                                            v.lockedCents, v.fundamentalHz, v.inharmonicity, v.partialHz,
                                            v.lockTargetHz};
    // Inside the ranges the ports declare, whatever a block held.
    for (uint32_t port = kPortFrequency; port < kControlPortCount; ++port) {
        if (isControlInput(port)) continue;
        const PortRange range = outputRange(Port(port), mCentsBound);
        if (mOutputs[port] != nullptr) *mOutputs[port] = std::clamp(shown[port], range.minimum, range.maximum);
    }
}

void TunerPlugin::onBlock(void* context, const float* samples, uint32_t frameCount) {
    auto* self = static_cast<TunerPlugin*>(context);
    ++self->mBlocksCompleted;
    if (self->mUiListening) self->offerToUi(samples, frameCount);
    self->mFrames += frameCount;
    const bool handedOver = self->mWorker != nullptr && frameCount == self->mBlockLength &&
                            self->handOver(samples, frameCount);
    if (!handedOver || self->mWorkerSilent) self->readInline(samples, frameCount);
    self->writeNextBlockIntoFreeSlot();
}

// [render thread] no locks, no allocation. False when the block stays here:
// no slot free, or the worker refused it.
bool TunerPlugin::handOver(const float* samples, uint32_t frameCount) {
    const uint32_t s = mWriteSlot != kNoSlot && samples == slot(mWriteSlot) ? mWriteSlot : freeSlot();
    if (s == kNoSlot) return false;
    float* const into = slot(s);
    if (samples != into) std::copy_n(samples, frameCount, into);
    const uint64_t tag = mNextTag++;
    mSlotSince[s] = mFrames;
    mSlotState[s].store(tag, std::memory_order_release);
    const std::span<const core::TemperamentTable> rows = mTunings->rows();
    const BlockMessage message{Job::Block,      s,     frameCount,  tag, mFrames, mEpoch, settings(),
                               scale(), rows.data(), rows.size(), pianoLock()};
    if (mWorker->schedule_work(mWorker->handle, sizeof message, &message) != LV2_WORKER_SUCCESS) {
        uint64_t expected = tag;
        mSlotState[s].compare_exchange_strong(expected, kSlotFree, std::memory_order_acq_rel);
        return false;
    }
    mNextSlot = (s + 1) % kHandOverSlots;
    return true;
}

// [render thread] no locks, no allocation
void TunerPlugin::readInline(const float* samples, uint32_t frameCount) {
    if (mFrames - frameCount != mInlineEnd) mInlineReadout.restartPrecise();
    mInlineReadout.addBlock(samples, frameCount, mFrames - mInlineEnd, settings(), mTunings->rows(), scale(),
                            pianoLock());
    mInlineEnd = mFrames;
    show(mInlineReadout.values(), mFrames);
}

// [render thread] The later block's readout wins.
void TunerPlugin::show(const ReadoutValues& values, uint64_t endFrame) {
    if (endFrame <= mShownEnd) return;
    mShown = values;
    mShownEnd = endFrame;
}

LV2_Worker_Status TunerPlugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                    uint32_t size, const void* data) {
    Job job;
    if (size < sizeof job) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&job, data, sizeof job);
    if (job == Job::ScaleFile || job == Job::ScaleMapFile) {
        FileMessage file;
        if (size < offsetof(FileMessage, path) || size > sizeof file) return LV2_WORKER_ERR_UNKNOWN;
        std::memcpy(&file, data, size);
        if (file.length != size - offsetof(FileMessage, path)) return LV2_WORKER_ERR_UNKNOWN;
        return chooseFile(respond, handle, file);
    }
    if (size != sizeof(BlockMessage) || job != Job::Block) return LV2_WORKER_ERR_UNKNOWN;
    BlockMessage message;
    std::memcpy(&message, data, sizeof message);
    if (message.slot >= kHandOverSlots || message.frameCount != mBlockLength || message.tag < kFirstTag)
        return LV2_WORKER_ERR_UNKNOWN;
    // A job taken back as lost is no longer this worker's to read.
    uint64_t expected = message.tag;
    if (!mSlotState[message.slot].compare_exchange_strong(expected, kSlotReading, std::memory_order_acq_rel))
        return LV2_WORKER_SUCCESS;
    if (message.epoch != mWorkerEpoch) {
        mWorkerReadout.reset();
        mWorkerEpoch = message.epoch;
        mWorkerEnd = 0;
    }
    // Blocks in between went unread here: the precise history starts anew.
    if (message.endFrame - message.frameCount != mWorkerEnd) mWorkerReadout.restartPrecise();
    const uint64_t elapsed = message.endFrame > mWorkerEnd ? message.endFrame - mWorkerEnd : message.frameCount;
    mWorkerReadout.addBlock(slot(message.slot), message.frameCount, elapsed, message.settings,
                            {message.rows, message.rowCount}, message.scale, message.lock);
    mWorkerEnd = message.endFrame;
    mSlotState[message.slot].store(kSlotFree, std::memory_order_release);
    const BlockResponse response{Job::Block, message.epoch, message.endFrame, mWorkerReadout.values()};
    return respond(handle, sizeof response, &response);
}

LV2_Worker_Status TunerPlugin::workResponse(uint32_t size, const void* data) {
    if (size == sizeof(ChoiceResponse)) {
        ChoiceResponse chosen;
        std::memcpy(&chosen, data, sizeof chosen);
        if (chosen.job != Job::ScaleFile || chosen.choice == nullptr) return LV2_WORKER_ERR_UNKNOWN;
        mChoice.store(chosen.choice, std::memory_order_release);
        mTellChoice = true;
        return LV2_WORKER_SUCCESS;
    }
    if (size != sizeof(BlockResponse)) return LV2_WORKER_ERR_UNKNOWN;
    BlockResponse response;
    std::memcpy(&response, data, sizeof response);
    if (response.job != Job::Block || response.epoch != mEpoch) return LV2_WORKER_SUCCESS;
    mWorkerSilent = false;
    show(response.values, response.endFrame);
    // Hosts read the outputs after the responses of a cycle: show it now.
    showReadout();
    return LV2_WORKER_SUCCESS;
}

}  // namespace lumo::lv2
