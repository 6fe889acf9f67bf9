#pragma once
// The tuner effect: a pure pass-through that hands mono capture blocks to its
// panel, stores the panel's four settings and names the panel and the icon.
#include "CaptureAccumulator.h"
#include "aukit/AUEffectBase.h"

class TunerUnit : public AUEffectBase {
public:
    // [main thread], under the construction lock
    explicit TunerUnit(AudioComponentInstance instance);
    ~TunerUnit() override;

    // [main thread], as the kit's dispatch calls them
    OSStatus Version() override { return kTunerUnitVersion; }
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                             bool& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
    OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id, CFArrayRef* out) override;
    bool SupportsTail() override { return true; }
    AUKernelBase* NewKernel() override { return new TunerKernel(*this); }

    // [main thread]
    OSStatus Initialize() override;
    bool ValidFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& f) override;
    CFURLRef CopyIconLocation() override;

    class TunerKernel : public AUKernelBase {
    public:
        explicit TunerKernel(TunerUnit& unit) : AUKernelBase(unit), mUnit(unit) {}
        ~TunerKernel() override = default;
        // [main thread], not during a render
        void Reset() override;
        // [render thread]; no locks, no allocation
        using AUKernelBase::Process;
        OSStatus Process(const Float32* src, Float32* dst, UInt32 frames, UInt32 stride, bool& ioSilence) override;

    private:
        TunerUnit& mUnit;
    };

private:
    // +1 URL of a resource in the unit's own bundle; throws -43 when the bundle
    // or the resource cannot be found.
    CFURLRef CopyOwnResourceURL(const char* name, const char* type);

    CaptureAccumulator mCapture;
};
