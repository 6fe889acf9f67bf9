/*
 * Holds what the scopes and elements of an audio unit store: parameter values, stream formats,
 * sample buffers and the source of each input. A scope creates its elements by kind. An input or
 * output element is given storage by AllocateBuffer, which records the layout that PrepareBuffer
 * then turns into a buffer list for one render. PullInput uses that list to fetch audio from
 * either a host callback or a connected unit, so allocation has to come before pulling.
 */
#include "aukit/AUScopeElement.h"
#include "aukit/AUBase.h"
#include "audiounit/StreamFormats.h"

AudioUnitParameterValue AUElement::GetParameter(AudioUnitParameterID id) const {
    auto it = mParameters.find(id);
    if (it == mParameters.end()) ThrowStatus(kAudioUnitErr_InvalidParameter, "GetParameter");
    // Relaxed order is enough because a value stands alone: the load is atomic, but promises
    // nothing about other parameters or data.
    return it->second.load(std::memory_order_relaxed);
}

// With create false, an unknown ID throws, so a parameter has to be created before it can be set
// this way.
void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value, bool create) {
    auto it = mParameters.find(id);
    if (it == mParameters.end()) {
        if (!create) ThrowStatus(kAudioUnitErr_InvalidParameter, "SetParameter");
        // Built in place, since an atomic can be neither copied nor moved. Inserting alters the
        // map itself, which the atomics do not protect, so create parameters before other threads
        // look them up.
        mParameters.try_emplace(id, value);
        return;
    }
    it->second.store(value, std::memory_order_relaxed);
}

std::vector<AudioUnitParameterID> AUElement::ParameterIDs() const {
    std::vector<AudioUnitParameterID> ids;
    ids.reserve(mParameters.size());
    for (auto& [id, value] : mParameters) ids.push_back(id);
    return ids;
}

// A new element already has a stream format, so the size and kind queries have something to read
// before anyone sets one.
AUIOElement::AUIOElement()
    : mStreamFormat(MakeFloat32Format(AUBase::kDefaultSampleRate, AUBase::kDefaultChannels, false)) {}

SampleKind AUIOElement::Kind() const {
    // The float flag is tested before the width. Any non-float format that is not 16 bits wide
    // reports Fixed824, so this does not validate the format.
    if (mStreamFormat.mFormatFlags & kAudioFormatFlagIsFloat) return SampleKind::Float32;
    return mStreamFormat.mBitsPerChannel == 16 ? SampleKind::Int16 : SampleKind::Fixed824;
}

// Each buffer starts on a 16-byte boundary.
size_t AUIOElement::BufferStride() const {
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 101 frames of 4
    // bytes are 404 bytes, and the stride is 416.
    return (size_t(mAllocatedFrames) * BytesPerBufferFrame() + 15) & ~size_t(15);
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames) {
    const UInt32 buffers = NumberBuffers();
    // Has to be set before the first BufferStride() call below, which reads it.
    mAllocatedFrames = maxFrames;
    mStorage.assign(BufferStride() * buffers + 16, std::byte{0});  // + 16: room to align the first
    mBufferListBytes.assign(AudioBufferListSize(buffers), std::byte{0});
    // The layout is recorded here so that PrepareBuffer works from the values the storage was
    // sized with.
    mPreparedBuffers = buffers;
    mPreparedChannelsPerBuffer = IsInterleaved() ? NumberChannels() : 1;
    mPreparedBytesPerFrame = BytesPerBufferFrame();
    mPreparedStride = BufferStride();
    // Rounds the start up to a 16-byte boundary: storage at 0x1008 gives a base of 0x1010, using 8
    // of the 16 spare bytes.
    mPreparedBase = (reinterpret_cast<uintptr_t>(mStorage.data()) + 15) & ~uintptr_t(15);
    PrepareBuffer(maxFrames);
}

void AUIOElement::DeallocateBuffer() {
    mStorage.clear();
    // clear() keeps the capacity, so the memory is given back by a separate request.
    mStorage.shrink_to_fit();
    mAllocatedFrames = 0;
    mPreparedStride = 0;
    // With base and stride both zero, PrepareBuffer yields null data pointers instead of stale
    // ones.
    mPreparedBase = 0;
}

// Rewrites the whole list on each call, so pointers or sizes a source changed during the last pull
// do not carry over. frames must not exceed the maxFrames of the last AllocateBuffer.
AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames) {
    AudioBufferList& list = GetBufferList();
    const UInt32 buffers = mPreparedBuffers;
    const UInt32 bytes = frames * mPreparedBytesPerFrame;
    list.mNumberBuffers = buffers;
    for (UInt32 i = 0; i < buffers; ++i) {
        list.mBuffers[i].mNumberChannels = mPreparedChannelsPerBuffer;
        list.mBuffers[i].mDataByteSize = bytes;
        // The stride follows the allocated frames, not the requested ones, so buffers keep their
        // addresses when a render asks for fewer.
        list.mBuffers[i].mData = reinterpret_cast<void*>(mPreparedBase + mPreparedStride * i);
    }
    return list;
}

void AUInputElement::SetConnection(const AudioUnitConnection& connection) {
    mConnection = connection;
    // A real source replaces the callback; a null source just disconnects and leaves the callback
    // in place.
    if (connection.sourceAudioUnit) mCallback = {};
}

void AUInputElement::SetInputCallback(const AURenderCallbackStruct& callback) {
    mCallback = callback;
    if (callback.inputProc) mConnection = {};
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                                   UInt32 element, UInt32 frames) {
    AudioBufferList& list = PrepareBuffer(frames);
    OSStatus err;
    // The two setters clear each other, so at most one source is normally present; the callback is
    // asked first.
    if (mCallback.inputProc)
        err = mCallback.inputProc(mCallback.inputProcRefCon, &flags, &timeStamp, element, frames, &list);
    else if (mConnection.sourceAudioUnit)
        err = AudioUnitRender(mConnection.sourceAudioUnit, &flags, &timeStamp, mConnection.sourceOutputNumber, frames,
                              &list);
    else
        return kAudioUnitErr_NoConnection;
    if (err != noErr) return err;
    // What came back must still describe this element's buffers.
    UInt32 need = frames * PreparedBytesPerFrame();
    if (list.mNumberBuffers != PreparedBuffers()) return kAudio_ParamError;
    // The source may point mData at its own memory, and larger buffers pass. For 512 frames of 4
    // bytes, each buffer needs at least 2048 bytes.
    for (UInt32 i = 0; i < list.mNumberBuffers; ++i)
        if (!list.mBuffers[i].mData || list.mBuffers[i].mDataByteSize < need) return kAudio_ParamError;
    return noErr;
}

void AUScope::Initialize(AudioUnitScope scope, UInt32 elements) {
    // Destroys the existing elements, so pointers obtained from this scope earlier become invalid.
    mElements.clear();
    for (UInt32 i = 0; i < elements; ++i) {
        if (scope == kAudioUnitScope_Input) mElements.push_back(std::make_unique<AUInputElement>());
        else if (scope == kAudioUnitScope_Output) mElements.push_back(std::make_unique<AUOutputElement>());
        else mElements.push_back(std::make_unique<AUElement>());
    }
}

// For callers that need an element: a bad index throws instead of returning null.
AUElement* AUScope::SafeGetElement(UInt32 i) const {
    AUElement* e = GetElement(i);
    if (!e) ThrowStatus(kAudioUnitErr_InvalidElement, "SafeGetElement");
    return e;
}
