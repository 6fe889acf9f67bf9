#pragma once
// Elements and scopes: parameter storage, stream formats and the buffers an
// input or output element renders into.
#include "aukit/CAXException.h"
#include <atomic>
#include <map>
#include <memory>
#include <vector>

class AUElement {
public:
    AUElement() = default;
    virtual ~AUElement() = default;
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    // Parameters exist from the moment they are first set with create = true
    // (during construction); afterwards only their values change, so readers on
    // any thread never see the map itself change.
    bool HasParameter(AudioUnitParameterID id) const { return mParameters.count(id) != 0; }
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const;  // throws -10878
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value, bool create = false);
    std::vector<AudioUnitParameterID> ParameterIDs() const;  // ascending
    size_t ParameterCount() const { return mParameters.size(); }

private:
    // Any thread reads and writes a value whole; no ordering with other data is
    // implied by a parameter value, so relaxed is enough.
    std::map<AudioUnitParameterID, std::atomic<AudioUnitParameterValue>> mParameters;
};

// The kinds of sample the kit renders.
enum class SampleKind { Float32, Int16, Fixed824 };

class AUIOElement : public AUElement {
public:
    AUIOElement();

    const AudioStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
    void SetStreamFormat(const AudioStreamBasicDescription& format) { mStreamFormat = format; }
    UInt32 NumberChannels() const { return mStreamFormat.mChannelsPerFrame; }
    bool IsInterleaved() const { return !(mStreamFormat.mFormatFlags & kAudioFormatFlagIsNonInterleaved); }
    UInt32 NumberBuffers() const { return IsInterleaved() ? 1 : NumberChannels(); }
    UInt32 BytesPerBufferFrame() const { return mStreamFormat.mBytesPerFrame; }
    SampleKind Kind() const;

    // [main thread], at initialization: storage for maxFrames in the current format.
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer();
    // [render thread]: points the list at this element's own storage.
    AudioBufferList& PrepareBuffer(UInt32 frames);
    AudioBufferList& GetBufferList() { return *reinterpret_cast<AudioBufferList*>(mBufferListBytes.data()); }

    // [render thread]: the layout the buffers were allocated for. Only the rate
    // may change while a unit is initialized, so these stay true until cleanup.
    UInt32 PreparedBuffers() const { return mPreparedBuffers; }
    UInt32 PreparedBytesPerFrame() const { return mPreparedBytesPerFrame; }

private:
    size_t BufferStride() const;

    AudioStreamBasicDescription mStreamFormat;
    std::vector<std::byte> mBufferListBytes;
    std::vector<std::byte> mStorage;
    UInt32 mAllocatedFrames = 0;
    UInt32 mPreparedBuffers = 0;
    UInt32 mPreparedChannelsPerBuffer = 0;
    UInt32 mPreparedBytesPerFrame = 0;
    size_t mPreparedStride = 0;
    uintptr_t mPreparedBase = 0;
};

class AUInputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;

    void SetConnection(const AudioUnitConnection& connection);
    const AudioUnitConnection& GetConnection() const { return mConnection; }
    void SetInputCallback(const AURenderCallbackStruct& callback);
    const AURenderCallbackStruct& GetInputCallback() const { return mCallback; }
    bool HasSource() const { return mConnection.sourceAudioUnit || mCallback.inputProc; }

    // [render thread] Fills GetBufferList() for `frames` from the callback or the
    // connected unit; a callback may point the buffers at its own memory.
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 element,
                       UInt32 frames);

private:
    AudioUnitConnection mConnection{};
    AURenderCallbackStruct mCallback{};
};

class AUOutputElement : public AUIOElement {
public:
    using AUIOElement::AUIOElement;
};

class AUScope {
public:
    void Initialize(AudioUnitScope scope, UInt32 elements);
    UInt32 GetNumberOfElements() const { return UInt32(mElements.size()); }
    AUElement* GetElement(UInt32 i) const { return i < mElements.size() ? mElements[i].get() : nullptr; }
    AUElement* SafeGetElement(UInt32 i) const;  // throws -10877

private:
    std::vector<std::unique_ptr<AUElement>> mElements;
};
