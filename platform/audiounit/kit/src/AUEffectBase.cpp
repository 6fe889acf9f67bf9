// AUEffectBase: kernels per channel, bypass, in-place processing.
#include "aukit/AUEffectBase.h"
#include <cstring>

// A kernel replaces the overload for the sample type it handles. An overload left as it is returns
// kAudio_UnimplementedError, which runKernels passes up as the result of the render.
OSStatus AUKernelBase::Process(const Float32*, Float32*, UInt32, UInt32, bool&) { return kAudio_UnimplementedError; }
OSStatus AUKernelBase::Process(const SInt16*, SInt16*, UInt32, UInt32, bool&) { return kAudio_UnimplementedError; }
OSStatus AUKernelBase::Process(const SInt32*, SInt32*, UInt32, UInt32, bool&) { return kAudio_UnimplementedError; }

// The base is constructed before the members, so GetInput(0) and GetOutput(0) can be called here.
// The pointers are kept for the render path and would dangle if AUScope::Initialize rebuilt either
// scope.
AUEffectBase::AUEffectBase(AudioComponentInstance instance, bool processesInPlace)
    : AUBase(instance, 1, 1), mInput(GetInput(0)), mOutput(GetOutput(0)), mProcessesInPlace(processesInPlace) {}

AUEffectBase::~AUEffectBase() = default;

// [main thread]
OSStatus AUEffectBase::Initialize() {
    // The formats are compared before anything is allocated, so a refused format leaves the
    // buffers and kernels as they were.
    const AudioStreamBasicDescription& in = GetInput(0)->GetStreamFormat();
    const AudioStreamBasicDescription& out = GetOutput(0)->GetStreamFormat();
    // Kernel i reads input channel i and writes output channel i, so the counts must agree.
    if (in.mChannelsPerFrame != out.mChannelsPerFrame || out.mChannelsPerFrame == 0)
        return kAudioUnitErr_FormatNotSupported;
    // Kernels read and write one sample type and layout.
    if (in.mFormatFlags != out.mFormatFlags || in.mBitsPerChannel != out.mBitsPerChannel)
        return kAudioUnitErr_FormatNotSupported;
    // Both buffers are sized for the largest slice now, because the render thread must not
    // allocate.
    GetInput(0)->AllocateBuffer(GetMaxFramesPerSlice());
    GetOutput(0)->AllocateBuffer(GetMaxFramesPerSlice());
    // Render works from this snapshot, not from the stream format. It is taken from the output but
    // also describes the input's sample type and channel count, because the checks above made them
    // equal.
    mRender = {out.mChannelsPerFrame, mOutput->BytesPerBufferFrame(), mOutput->IsInterleaved(), mOutput->Kind()};
    MaintainKernels();
    return noErr;
}

void AUEffectBase::MaintainKernels() {
    UInt32 channels = GetNumberOfChannels();
    // mKernels holds bare pointers to objects that mKernelList owns, so it is emptied first.
    mKernels.clear();
    mKernelList.clear();
    for (UInt32 i = 0; i < channels; ++i) {
        AUKernelBase* k = NewKernel();
        // A null kernel means the effect runs without kernels: those already made are destroyed
        // and both lists end up empty, in which case runKernels loops zero times and returns
        // noErr.
        if (!k) {
            mKernelList.clear();
            return;
        }
        k->SetChannel(i);
        mKernelList.emplace_back(k);
    }
    // The render path gets a plain array of pointers. They stay valid until mKernelList is
    // cleared.
    mKernels.reserve(mKernelList.size());
    for (auto& k : mKernelList) mKernels.push_back(k.get());
}

// [main thread]
void AUEffectBase::Cleanup() {
    mKernels.clear();
    mKernelList.clear();
    mRender = {};
    GetInput(0)->DeallocateBuffer();
    GetOutput(0)->DeallocateBuffer();
}

// [main thread]; not while the unit renders
OSStatus AUEffectBase::Reset(AudioUnitScope, AudioUnitElement) {
    // Scope and element are ignored: a reset of one of them resets the kernels of every channel.
    for (auto& k : mKernelList) k->Reset();
    return noErr;
}

void AUEffectBase::SetBypassEffect(bool bypass) {
    // exchange hands back the previous state, so just the change from on to off resets; setting
    // false when bypass is already off does nothing more.
    bool was = mBypassEffect.exchange(bypass, std::memory_order_relaxed);
    // Leaving bypass starts the processing afresh.
    if (was && !bypass && IsInitialized()) Reset(kAudioUnitScope_Global, 0);
}

UInt32 AUEffectBase::SupportedNumChannels(const AUChannelInfo** out) {
    // By the Audio Unit convention, -1 paired with -1 means any channel count, provided input and
    // output have the same one. The array is static because the caller keeps a pointer to it.
    static const AUChannelInfo kSameInAsOut[] = {{-1, -1}};
    *out = kSameInAsOut;
    return 1;
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       UInt32& size, bool& writable) {
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
        size = sizeof(UInt32);
        writable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   void* outData) {
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_BypassEffect) {
        UInt32 v = IsBypassEffect() ? 1 : 0;
        // No size is passed in, so outData must have room for the four bytes GetPropertyInfo
        // reports. memcpy makes no demand on its alignment.
        std::memcpy(outData, &v, sizeof v);
        return noErr;
    }
    if (scope == kAudioUnitScope_Global && id == kAudioUnitProperty_InPlaceProcessing) {
        UInt32 v = ProcessesInPlace() ? 1 : 0;
        std::memcpy(outData, &v, sizeof v);
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* data, UInt32 size) {
    if (scope == kAudioUnitScope_Global && (id == kAudioUnitProperty_BypassEffect ||
                                            id == kAudioUnitProperty_InPlaceProcessing)) {
        UInt32 v;
        std::memcpy(&v, data, sizeof v);
        // A value other than zero turns the setting on, and it reads back as 1.
        if (id == kAudioUnitProperty_BypassEffect) SetBypassEffect(v != 0);
        else SetProcessesInPlace(v != 0);
        return noErr;
    }
    return AUBase::SetProperty(id, scope, element, data, size);
}

// [render thread]; no locks, no allocation
OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 frames,
                              AudioBufferList& ioData) {
    AUInputElement& input = *mInput;
    AUOutputElement& output = *mOutput;
    if (!input.HasSource()) return kAudioUnitErr_NoConnection;
    // The input is pulled even in bypass, since the output is then a copy of it. On an error the
    // output buffers have not been touched yet.
    if (OSStatus err = input.PullInput(flags, timeStamp, 0, frames)) return err;
    const AudioBufferList& in = input.GetBufferList();
    // Output buffers that the kit itself supplied may share the input's memory.
    const AudioBufferList& ownOutput = output.GetBufferList();
    // Read once, so that a change from another thread cannot split the loop between two modes.
    const bool inPlace = ProcessesInPlace();
    // A buffer pointing at the output element's own memory is redirected to the input's, so
    // kernels get the same address for source and destination. Memory supplied by the caller fails
    // the comparison and stays in place, because the caller expects its samples there.
    for (UInt32 i = 0; i < ioData.mNumberBuffers; ++i)
        if (inPlace && ioData.mBuffers[i].mData == ownOutput.mBuffers[i].mData)
            ioData.mBuffers[i].mData = in.mBuffers[i].mData;
    if (IsBypassEffect()) {
        // bytesPerFrame counts one buffer: 512 frames at 8 bytes, as for interleaved stereo
        // Float32, give 4096 bytes. Buffers redirected above already hold the input and are not
        // copied.
        UInt32 bytes = frames * mRender.bytesPerFrame;
        for (UInt32 i = 0; i < ioData.mNumberBuffers; ++i)
            if (ioData.mBuffers[i].mData != in.mBuffers[i].mData)
                std::memmove(ioData.mBuffers[i].mData, in.mBuffers[i].mData, bytes);
        return noErr;
    }
    return ProcessBufferLists(flags, in, ioData, frames);
}

namespace {
// The first kernel that fails ends the call: the channels after it are not processed.
template <class T>
OSStatus runKernels(AUKernelBase* const* kernels, size_t count, const AudioBufferList& in, AudioBufferList& out,
                    UInt32 frames, bool interleaved, UInt32 channels, bool& silence) {
    // Interleaved channels share buffer 0, so kernel c starts at sample c and steps by the channel
    // count. In stereo, kernel 0 visits samples 0, 2, 4 and kernel 1 visits 1, 3, 5.
    if (interleaved) {
        const T* src = static_cast<const T*>(in.mBuffers[0].mData);
        T* dst = static_cast<T*>(out.mBuffers[0].mData);
        for (size_t c = 0; c < count; ++c)
            if (OSStatus err = kernels[c]->Process(src + c, dst + c, frames, channels, silence)) return err;
        return noErr;
    }
    for (size_t c = 0; c < count; ++c) {
        const T* src = static_cast<const T*>(in.mBuffers[c].mData);
        T* dst = static_cast<T*>(out.mBuffers[c].mData);
        if (OSStatus err = kernels[c]->Process(src, dst, frames, 1, silence)) return err;
    }
    return noErr;
}
}  // namespace

// [render thread]; no locks, no allocation
OSStatus AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in,
                                          AudioBufferList& out, UInt32 frames) {
    // Starts from what the input reported. The same variable then goes to each kernel in turn, so
    // the last write to it decides the flag below.
    bool silence = flags & kAudioUnitRenderAction_OutputIsSilence;
    const RenderLayout& r = mRender;
    AUKernelBase* const* kernels = mKernels.data();
    const size_t count = mKernels.size();
    OSStatus err = noErr;
    switch (r.kind) {
    case SampleKind::Float32:
        err = runKernels<Float32>(kernels, count, in, out, frames, r.interleaved, r.channels, silence);
        break;
    case SampleKind::Int16:
        err = runKernels<SInt16>(kernels, count, in, out, frames, r.interleaved, r.channels, silence);
        break;
    case SampleKind::Fixed824:
        err = runKernels<SInt32>(kernels, count, in, out, frames, r.interleaved, r.channels, silence);
        break;
    }
    if (err != noErr) return err;
    // The flag is cleared as well as set: an effect can still sound after its input falls silent,
    // and the input's old flag would tell the host to ignore that.
    if (silence) flags |= kAudioUnitRenderAction_OutputIsSilence;
    else flags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}
