#pragma once
// An effect: one input and one output of equal channel counts, one kernel per
// output channel called in channel order, bypass and in-place processing.
#include "aukit/AUBase.h"

class AUEffectBase;

class AUKernelBase {
public:
    explicit AUKernelBase(AUEffectBase& owner) : mAudioUnit(owner) {}
    virtual ~AUKernelBase() = default;
    AUKernelBase(const AUKernelBase&) = delete;
    AUKernelBase& operator=(const AUKernelBase&) = delete;

    // [main thread], whenever the unit is reset
    virtual void Reset() {}
    // [render thread] src and dst point at this kernel's channel; `stride` is in
    // samples (1 for separate buffers, the channel count when interleaved). src
    // and dst may be the same memory. The formats a kernel does not implement
    // answer -4: a status, not an exception, since throwing allocates.
    virtual OSStatus Process(const Float32* src, Float32* dst, UInt32 frames, UInt32 stride, bool& ioSilence);
    virtual OSStatus Process(const SInt16* src, SInt16* dst, UInt32 frames, UInt32 stride, bool& ioSilence);
    virtual OSStatus Process(const SInt32* src824, SInt32* dst824, UInt32 frames, UInt32 stride, bool& ioSilence);

    UInt32 GetChannel() const { return mChannel; }
    void SetChannel(UInt32 channel) { mChannel = channel; }

protected:
    AUEffectBase& mAudioUnit;

private:
    UInt32 mChannel = 0;
};

class AUEffectBase : public AUBase {
public:
    explicit AUEffectBase(AudioComponentInstance instance, bool processesInPlace = true);
    ~AUEffectBase() override;

    // [main thread]
    OSStatus Initialize() override;
    // [main thread]
    void Cleanup() override;
    // [main thread]; not while the unit renders
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    // [render thread]; no locks, no allocation
    OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 frames,
                    AudioBufferList& ioData) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                             bool& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size) override;
    UInt32 SupportedNumChannels(const AUChannelInfo** out) override;

    // One kernel for one output channel; nullptr: the unit has no kernels.
    virtual AUKernelBase* NewKernel() { return nullptr; }

    bool ProcessesInPlace() const { return mProcessesInPlace.load(std::memory_order_relaxed); }
    void SetProcessesInPlace(bool inPlace) { mProcessesInPlace.store(inPlace, std::memory_order_relaxed); }
    bool IsBypassEffect() const { return mBypassEffect.load(std::memory_order_relaxed); }
    void SetBypassEffect(bool bypass);

    // Construction: parameters of the global scope, element 0, created as set.
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) { Globals()->SetParameter(id, value, true); }
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) { return Globals()->GetParameter(id); }

    // The output element 0's stream; throw -10877 when there is none.
    Float64 GetSampleRate() { return GetOutput(0)->GetStreamFormat().mSampleRate; }
    UInt32 GetNumberOfChannels() { return GetOutput(0)->NumberChannels(); }
    // [render thread]: the channel count the kernels were made for; while
    // initialized it equals GetNumberOfChannels(), without the lookup.
    UInt32 RenderChannels() const { return mRender.channels; }

private:
    void MaintainKernels();
    // [render thread]; no locks, no allocation
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in, AudioBufferList& out,
                                UInt32 frames);

    // What a render reads and that cannot change while initialized: the
    // channel layout is frozen then, and the elements live as long as the unit.
    struct RenderLayout {
        UInt32 channels = 0;
        UInt32 bytesPerFrame = 0;
        bool interleaved = true;
        SampleKind kind = SampleKind::Float32;
    };

    AUInputElement* const mInput;
    AUOutputElement* const mOutput;
    RenderLayout mRender;
    std::vector<std::unique_ptr<AUKernelBase>> mKernelList;
    // The same kernels as plain pointers, in channel order, for the render loop.
    std::vector<AUKernelBase*> mKernels;
    // Both: host thread writes, render thread reads once per call; lone flags,
    // so relaxed is enough.
    std::atomic<bool> mProcessesInPlace;
    std::atomic<bool> mBypassEffect{false};
};
