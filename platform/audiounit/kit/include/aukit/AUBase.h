#pragma once
// The kit's unit: scopes and elements, property and parameter dispatch,
// initialization, render checks, ClassInfo state and listeners.
#include "aukit/AUScopeElement.h"
#include "aukit/ComponentBase.h"
#include <mutex>
#include <string>

class AUBase : public ComponentBase {
public:
    static constexpr UInt32 kDefaultMaxFramesPerSlice = 4096;
    static constexpr Float64 kDefaultSampleRate = 44100.0;
    static constexpr UInt32 kDefaultChannels = 2;

    AUBase(AudioComponentInstance instance, UInt32 inputs, UInt32 outputs);
    ~AUBase() override;

    // ---- host calls, after the dispatcher (host thread unless noted) ----
    // [main thread]
    OSStatus DoInitialize();
    // [main thread]
    void DoCleanup();
    // [main thread]; not while the unit renders
    OSStatus DoReset(AudioUnitScope scope, AudioUnitElement element);
    // [render thread]; no locks, no allocation
    OSStatus DoRender(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 outputBus,
                      UInt32 frames, AudioBufferList& ioData);
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& size, bool& writable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData, UInt32& ioSize);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 size);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                    bool matchUserData);
    // [any thread]
    OSStatus DispatchGetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& out);
    OSStatus DispatchSetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffsetFrames);

    // ---- what a unit overrides ----
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) { return noErr; }
    // [render thread] ioData's buffers are the host's or, where it passed null
    // data, already pointed at the output element's own storage.
    virtual OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 frames,
                            AudioBufferList& ioData) = 0;
    // Properties the kit does not know; answer -10879 for what you do not know.
    // SetProperty is reached only for a property GetPropertyInfo calls writable,
    // with data of exactly the size it answered.
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& size, bool& writable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 size);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info);
    // Answers +1 array, or a status; with out == nullptr only whether there is one.
    virtual OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id, CFArrayRef* out);
    virtual bool SupportsTail() { return false; }
    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    // +1 URL of the unit's icon; nullptr when it has none. May throw a status.
    virtual CFURLRef CopyIconLocation() { return nullptr; }
    // Channel configurations; 0 entries when the unit does not say.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** out);
    // Whether the unit accepts this format for the element; the kit's own
    // rules (linear PCM, float32 / int16 / 8.24, a sensible rate) come first.
    virtual bool ValidFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& f);
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const AudioStreamBasicDescription& previous,
                                        const AudioStreamBasicDescription& format);

    // ---- state ----
    OSStatus SaveState(CFDictionaryRef* outState);  // +1
    OSStatus RestoreState(CFTypeRef state);         // all or nothing

    // ---- for units ----
    bool IsInitialized() const { return mInitialized; }
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    AUScope& GlobalScope() { return mGlobalScope; }
    AUScope& Inputs() { return mInputs; }
    AUScope& Outputs() { return mOutputs; }
    AUScope& GetScope(AudioUnitScope scope);  // throws -10866 for scopes the kit has not
    AUElement* Globals() { return mGlobalScope.GetElement(0); }
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);  // throws -10866 / -10877
    AUInputElement* GetInput(UInt32 element);    // throws -10877
    AUOutputElement* GetOutput(UInt32 element);  // throws -10877
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // Tells the unit's parameter listeners that every parameter may have changed.
    void NotifyAllParametersChanged();

private:
    OSStatus KnownPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               UInt32& size, bool& writable, bool& known);
    OSStatus KnownGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* out,
                              bool& known);
    OSStatus KnownSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, UInt32 size, bool& known);
    OSStatus SetStreamFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& f);
    OSStatus SetSampleRate(AudioUnitScope scope, AudioUnitElement element, Float64 rate);
    bool KitAcceptsFormat(const AudioStreamBasicDescription& f) const;

    AUScope mGlobalScope;
    AUScope mInputs;
    AUScope mOutputs;
    bool mInitialized = false;
    UInt32 mMaxFramesPerSlice = kDefaultMaxFramesPerSlice;
    UInt32 mRenderQuality = kRenderQuality_Max;
    Float32 mCPULoad = 0;
    std::string mPresetName;  // "" until a state with a name was restored
    // Written on the render thread, read by the host: a lone status, no ordering needed.
    std::atomic<OSStatus> mLastRenderError{noErr};

    struct PropertyListener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };
    std::mutex mListenersMutex;
    std::vector<PropertyListener> mPropertyListeners;
};
