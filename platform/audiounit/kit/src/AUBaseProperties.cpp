// AUBase: the standard properties, and dispatch to the unit for the others.
#include "aukit/AUBase.h"
#include <cmath>
#include <cstring>

namespace {

// Answers host property calls in two layers: the Known methods handle the standard ids, and ids
// they don't recognise go to GetPropertyInfo, GetProperty and SetProperty. Every get or set first
// passes through DispatchGetPropertyInfo, which settles whether the property exists for that scope
// and element, its size and whether it is writable. The later steps depend on that, since they
// copy raw bytes and cast elements without checking again. Format and sample rate changes meet in
// SetStreamFormat, which limits what may change while the unit is initialized. Listeners hear
// about a set only after it has succeeded.
constexpr Float64 kMaxSampleRate = 1536000.0;  // beyond any converter or device
constexpr UInt32 kMaxChannels = 64;
// With at most 64 channels of 4 bytes, a slice at this limit takes 1048576 x 256 = 268435456
// bytes, so the 32-bit size computed in DoRender cannot overflow.
constexpr UInt32 kMaxMaxFramesPerSlice = 1u << 20;

// Copying bytes avoids any demand on the alignment of the host's pointer. There is no size check
// here, so the caller must have matched the size to T already.
template <class T>
T read(const void* data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

// Copies bits only: for a CF reference that means the pointer, with no retain, so any ownership
// must already be arranged by whoever produced it.
template <class T>
void write(void* out, const T& v) {
    std::memcpy(out, &v, sizeof v);
}

// Lets callers answer with a status for other scopes, where GetScope would throw.
bool isKnownScope(AudioUnitScope s) {
    return s == kAudioUnitScope_Global || s == kAudioUnitScope_Input || s == kAudioUnitScope_Output;
}

}  // namespace

// Accepts packed little-endian PCM in three sample types and requires the size fields to agree
// with the channel layout, because buffer sizes are later computed from those fields.
bool AUBase::KitAcceptsFormat(const AudioStreamBasicDescription& f) const {
    if (f.mFormatID != kAudioFormatLinearPCM) return false;
    if (!(f.mSampleRate > 0) || !(f.mSampleRate <= kMaxSampleRate)) return false;  // NaN fails too
    if (f.mChannelsPerFrame == 0 || f.mChannelsPerFrame > kMaxChannels || f.mFramesPerPacket != 1) return false;
    AudioFormatFlags flags = f.mFormatFlags;
    if (flags & kAudioFormatFlagIsBigEndian) return false;
    // The fraction bits tell 8.24 fixed point apart from plain 32-bit integers, which have a
    // fraction of 0 and are refused.
    UInt32 fraction = (flags & kLinearPCMFormatFlagsSampleFractionMask) >> kLinearPCMFormatFlagsSampleFractionShift;
    bool isFloat = flags & kAudioFormatFlagIsFloat;
    bool isSigned = flags & kAudioFormatFlagIsSignedInteger;
    bool ok = (isFloat && !isSigned && f.mBitsPerChannel == 32 && fraction == 0) ||
              (!isFloat && isSigned && f.mBitsPerChannel == 16 && fraction == 0) ||
              (!isFloat && isSigned && f.mBitsPerChannel == 32 && fraction == kAudioUnitSampleFractionBits);
    if (!ok) return false;
    UInt32 bytes = f.mBitsPerChannel / 8;
    bool interleaved = !(flags & kAudioFormatFlagIsNonInterleaved);
    // A frame covers all channels only when interleaved: stereo Float32 gives 4 x 2 = 8 bytes
    // interleaved, and 4 per buffer otherwise.
    UInt32 frameBytes = interleaved ? bytes * f.mChannelsPerFrame : bytes;
    return f.mBytesPerFrame == frameBytes && f.mBytesPerPacket == frameBytes;
}

bool AUBase::ValidFormat(AudioUnitScope, AudioUnitElement, const AudioStreamBasicDescription& f) {
    return KitAcceptsFormat(f);
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const AudioStreamBasicDescription&, const AudioStreamBasicDescription& format) {
    // Stores the format without checking it, so it should be reached through SetStreamFormat. The
    // cast needs an input or output element.
    static_cast<AUIOElement*>(GetElement(scope, element))->SetStreamFormat(format);
    return noErr;
}

// While initialized only the sample rate may change: buffers and kernels
// were made for the channel layout and sample type.
OSStatus AUBase::SetStreamFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& f) {
    auto* io = static_cast<AUIOElement*>(GetElement(scope, element));
    // A copy, not a reference: ChangeStreamFormat overwrites the element's format, and a reference
    // would then show the new one as the previous.
    const AudioStreamBasicDescription previous = io->GetStreamFormat();
    if (!ValidFormat(scope, element, f)) return kAudioUnitErr_FormatNotSupported;
    if (mInitialized) {
        // Giving the copy the old rate leaves only the other fields to differ. Going from 44100 to
        // 48000 with the same layout compares equal and passes; going from two channels to one
        // does not.
        AudioStreamBasicDescription sameRate = f;
        sameRate.mSampleRate = previous.mSampleRate;
        if (std::memcmp(&sameRate, &previous, sizeof previous) != 0) return kAudioUnitErr_Initialized;
    }
    return ChangeStreamFormat(scope, element, previous, f);
}

// Global scope: every input and output element, all or none.
OSStatus AUBase::SetSampleRate(AudioUnitScope scope, AudioUnitElement element, Float64 rate) {
    struct Change {
        AudioUnitScope scope;
        AudioUnitElement element;
        AudioStreamBasicDescription format;
    };
    std::vector<Change> changes;
    // Each candidate is the element's present format with only the rate replaced, so channel
    // layout and sample type carry over.
    auto add = [&](AudioUnitScope s, AudioUnitElement e) {
        AudioStreamBasicDescription f = static_cast<AUIOElement*>(GetElement(s, e))->GetStreamFormat();
        f.mSampleRate = rate;
        changes.push_back({s, e, f});
    };
    if (scope == kAudioUnitScope_Global) {
        for (UInt32 i = 0; i < mInputs.GetNumberOfElements(); ++i) add(kAudioUnitScope_Input, i);
        for (UInt32 i = 0; i < mOutputs.GetNumberOfElements(); ++i) add(kAudioUnitScope_Output, i);
    } else {
        add(scope, element);
    }
    // All candidates are checked before the first is applied, so a rate that one element refuses
    // leaves the others untouched.
    for (const Change& c : changes)
        if (!ValidFormat(c.scope, c.element, c.format)) return kAudioUnitErr_FormatNotSupported;
    // A failure here stops the loop, and elements already changed keep the new rate. The
    // initialized check in SetStreamFormat passes, since nothing but the rate differs.
    for (const Change& c : changes)
        if (OSStatus err = SetStreamFormat(c.scope, c.element, c.format)) return err;
    return noErr;
}

// Sets known for every id the kit owns, even when it refuses the scope, so that the refusal is
// final and the unit is not asked. Lookups of a missing element may leave by exception instead of
// a status.
OSStatus AUBase::KnownPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   UInt32& size, bool& writable, bool& known) {
    known = true;
    writable = false;
    bool global = scope == kAudioUnitScope_Global;
    bool io = scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (!global) return kAudioUnitErr_InvalidProperty;
        size = sizeof(CFDictionaryRef);
        writable = true;
        return noErr;
    case kAudioUnitProperty_MakeConnection:
    case kAudioUnitProperty_SetRenderCallback:
        if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidProperty;
        // Called only for its check: it throws when the element does not exist, and the result is
        // dropped.
        GetInput(element);
        size = id == kAudioUnitProperty_MakeConnection ? sizeof(AudioUnitConnection) : sizeof(AURenderCallbackStruct);
        writable = true;
        return noErr;
    case kAudioUnitProperty_SampleRate:
        // On the global scope the rate is that of output 0, so a unit without outputs throws here.
        if (io) GetElement(scope, element);
        else if (global) GetOutput(0);
        else return kAudioUnitErr_InvalidProperty;
        size = sizeof(Float64);
        writable = true;
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        if (!io) return kAudioUnitErr_InvalidProperty;
        GetElement(scope, element);
        size = sizeof(AudioStreamBasicDescription);
        writable = true;
        return noErr;
    case kAudioUnitProperty_ParameterList:
        if (!isKnownScope(scope)) return kAudioUnitErr_InvalidProperty;
        {
            // A missing element yields an empty list with size 0 and no error, and
            // KnownGetProperty treats it the same way.
            AUElement* e = GetScope(scope).GetElement(element);
            size = UInt32(sizeof(AudioUnitParameterID) * (e ? e->ParameterCount() : 0));
        }
        return noErr;
    case kAudioUnitProperty_ParameterInfo:
        if (!isKnownScope(scope)) return kAudioUnitErr_InvalidProperty;
        size = sizeof(AudioUnitParameterInfo);
        return noErr;
    case kAudioUnitProperty_ParameterValueStrings:
        // Here the element argument carries a parameter id. The null pointer makes this a question
        // of whether strings exist, so an implementation must accept null and create nothing for
        // it.
        if (OSStatus err = GetParameterValueStrings(scope, element, nullptr)) return err;
        size = sizeof(CFArrayRef);
        return noErr;
    case kAudioUnitProperty_ElementCount:
        if (!isKnownScope(scope)) return kAudioUnitErr_InvalidProperty;
        size = sizeof(UInt32);
        return noErr;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        if (!global || (id == kAudioUnitProperty_TailTime && !SupportsTail())) return kAudioUnitErr_InvalidProperty;
        size = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        const AUChannelInfo* info = nullptr;
        UInt32 n = SupportedNumChannels(&info);
        // A count of 0, the default, means the unit states no channel limits, and the property is
        // then reported as absent.
        if (!global || n == 0) return kAudioUnitErr_InvalidProperty;
        size = UInt32(n * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
    case kAudioUnitProperty_RenderQuality:
        if (!global) return kAudioUnitErr_InvalidProperty;
        size = sizeof(UInt32);
        writable = true;
        return noErr;
    case kAudioUnitProperty_CPULoad:
        if (!global) return kAudioUnitErr_InvalidProperty;
        size = sizeof(Float32);
        writable = true;
        return noErr;
    case kAudioUnitProperty_LastRenderError:
        if (!global) return kAudioUnitErr_InvalidProperty;
        size = sizeof(OSStatus);
        return noErr;
    case kAudioUnitProperty_IconLocation:
        if (!global) return kAudioUnitErr_InvalidProperty;
        size = sizeof(CFURLRef);
        return noErr;
    default:
        // The one path that hands the id on to the unit's own methods.
        known = false;
        return kAudioUnitErr_InvalidProperty;
    }
}

// Writes straight into the caller's memory, relying on DispatchGetProperty having compared its
// size with the one KnownPropertyInfo reported. Scope checks made there are not repeated.
OSStatus AUBase::KnownGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* out,
                                  bool& known) {
    known = true;
    switch (id) {
    case kAudioUnitProperty_ClassInfo: {
        CFDictionaryRef state = nullptr;
        if (OSStatus err = SaveState(&state)) return err;
        // SaveState has given up its reference, so the caller receives it and must release the
        // dictionary.
        write(out, state);
        return noErr;
    }
    case kAudioUnitProperty_MakeConnection:
        write(out, GetInput(element)->GetConnection());
        return noErr;
    case kAudioUnitProperty_SetRenderCallback:
        write(out, GetInput(element)->GetInputCallback());
        return noErr;
    case kAudioUnitProperty_SampleRate: {
        auto* io = scope == kAudioUnitScope_Global ? GetOutput(0) : static_cast<AUIOElement*>(GetElement(scope, element));
        write(out, io->GetStreamFormat().mSampleRate);
        return noErr;
    }
    case kAudioUnitProperty_StreamFormat:
        write(out, static_cast<AUIOElement*>(GetElement(scope, element))->GetStreamFormat());
        return noErr;
    case kAudioUnitProperty_ParameterList: {
        AUElement* e = GetScope(scope).GetElement(element);
        if (e) {
            auto ids = e->ParameterIDs();
            // Copies as many ids as ParameterCount reported; parameters are created only during
            // construction, so the two agree.
            std::memcpy(out, ids.data(), ids.size() * sizeof(AudioUnitParameterID));
        }
        return noErr;
    }
    case kAudioUnitProperty_ParameterInfo: {
        // Works on the caller's record: what the unit leaves unwritten stays the
        // caller's, and flags set before a refusal reach the caller too.
        AudioUnitParameterInfo info = read<AudioUnitParameterInfo>(out);
        // The element argument is the parameter id here too. The record is written back before the
        // status is returned, even on failure.
        OSStatus err = GetParameterInfo(scope, element, info);
        write(out, info);
        return err;
    }
    case kAudioUnitProperty_ParameterValueStrings: {
        CFArrayRef strings = nullptr;
        if (OSStatus err = GetParameterValueStrings(scope, element, &strings)) return err;
        write(out, strings);
        return noErr;
    }
    case kAudioUnitProperty_ElementCount:
        write(out, GetScope(scope).GetNumberOfElements());
        return noErr;
    case kAudioUnitProperty_Latency:
        write(out, GetLatency());
        return noErr;
    case kAudioUnitProperty_TailTime:
        write(out, GetTailTime());
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        const AUChannelInfo* info = nullptr;
        UInt32 n = SupportedNumChannels(&info);
        // The count is at least 1 here, since the size query refuses 0, so info has been filled
        // in.
        std::memcpy(out, info, n * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        write(out, mMaxFramesPerSlice);
        return noErr;
    case kAudioUnitProperty_RenderQuality:
        write(out, mRenderQuality);
        return noErr;
    case kAudioUnitProperty_CPULoad:
        write(out, mCPULoad);
        return noErr;
    case kAudioUnitProperty_LastRenderError:
        // Reading takes the error and resets it to noErr in one atomic step, so a failure stored
        // by the render thread at the same moment is not lost. A second read gives noErr unless
        // another render has failed.
        write(out, mLastRenderError.exchange(noErr, std::memory_order_relaxed));
        return noErr;
    case kAudioUnitProperty_IconLocation: {
        CFURLRef url = CopyIconLocation();
        // The size query succeeds whether or not there is an icon; only this call finds out.
        if (!url) return kAudioUnitErr_InvalidProperty;
        write(out, url);
        return noErr;
    }
    default:
        known = false;
        return kAudioUnitErr_InvalidProperty;
    }
}

// Reads each value whole and checks it before storing, so a refused value leaves the old one. Size
// and writability were already checked by DispatchSetProperty.
OSStatus AUBase::KnownSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  const void* data, UInt32, bool& known) {
    known = true;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        return RestoreState(read<CFTypeRef>(data));
    case kAudioUnitProperty_MakeConnection: {
        auto c = read<AudioUnitConnection>(data);
        // The record names its destination too, and it must agree with the addressed element: a
        // connection for input 1 set on element 0 is refused.
        if (c.destInputNumber != element) return kAudioUnitErr_InvalidPropertyValue;
        // Pulling from itself would recurse on every render until the stack runs out.
        if (c.sourceAudioUnit == GetComponentInstance()) return kAudioUnitErr_InvalidPropertyValue;
        GetInput(element)->SetConnection(c);
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback:
        GetInput(element)->SetInputCallback(read<AURenderCallbackStruct>(data));
        return noErr;
    case kAudioUnitProperty_SampleRate:
        return SetSampleRate(scope, element, read<Float64>(data));
    case kAudioUnitProperty_StreamFormat:
        return SetStreamFormat(scope, element, read<AudioStreamBasicDescription>(data));
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        auto frames = read<UInt32>(data);
        // Buffers are sized for it at initialization; the render path never grows them.
        if (mInitialized) return kAudioUnitErr_Initialized;
        // Zero would make every non-empty render fail, and the upper bound limits what
        // initialization has to allocate.
        if (frames == 0 || frames > kMaxMaxFramesPerSlice) return kAudioUnitErr_InvalidPropertyValue;
        mMaxFramesPerSlice = frames;
        return noErr;
    }
    case kAudioUnitProperty_RenderQuality: {
        auto q = read<UInt32>(data);
        if (q > kRenderQuality_Max) return kAudioUnitErr_InvalidPropertyValue;
        mRenderQuality = q;
        return noErr;
    }
    case kAudioUnitProperty_CPULoad: {
        auto load = read<Float32>(data);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(load >= 0 && load <= 1)) return kAudioUnitErr_InvalidPropertyValue;
        mCPULoad = load;
        return noErr;
    }
    default:
        known = false;
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, bool&) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32) {
    return kAudioUnitErr_InvalidProperty;
}

// The kit answers first, and its answer stands even when it is an error; the unit sees only ids
// the kit does not know. Both outputs are cleared beforehand, so an early failure leaves defined
// values.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32& size, bool& writable) {
    bool known = false;
    size = 0;
    writable = false;
    OSStatus err = KnownPropertyInfo(id, scope, element, size, writable, known);
    if (known) return err;
    return GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData, UInt32& ioSize) {
    UInt32 size = 0;
    bool writable = false;
    if (OSStatus err = DispatchGetPropertyInfo(id, scope, element, size, writable)) return err;
    // A null buffer is a size query and returns before any value is fetched. Asking for the size
    // of LastRenderError therefore does not clear it.
    if (!outData) {
        ioSize = size;
        return noErr;
    }
    // Never truncate: records carry references the caller must release.
    if (ioSize < size) return kAudio_ParamError;
    bool known = false;
    OSStatus err = KnownGetProperty(id, scope, element, outData, known);
    if (!known) err = GetProperty(id, scope, element, outData);
    // Reports the bytes actually written, which may be fewer than the caller offered. On failure
    // the caller's size is left as it was.
    if (err == noErr) ioSize = size;
    return err;
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* data, UInt32 size) {
    if (!data || size == 0) return kAudio_ParamError;
    UInt32 expected = 0;
    bool writable = false;
    // Running the info query first also tests scope and element, which KnownSetProperty relies on
    // for its casts.
    if (OSStatus err = DispatchGetPropertyInfo(id, scope, element, expected, writable)) return err;
    if (!writable) return kAudioUnitErr_PropertyNotWritable;
    // Every writable property has one fixed size; anything else is refused whole.
    if (size != expected) return kAudioUnitErr_InvalidPropertyValue;
    bool known = false;
    OSStatus err = KnownSetProperty(id, scope, element, data, size, known);
    if (!known) err = SetProperty(id, scope, element, data, size);
    // Comes after the new value is stored, so a listener that reads the property back sees it.
    if (err == noErr) PropertyChanged(id, scope, element);
    return err;
}
