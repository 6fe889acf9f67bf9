// AUBase: construction, lifecycle, render checks, parameters and listeners.
#include "aukit/AUBase.h"
#include "audiounit/AUListener.h"
#include <algorithm>
#include <cmath>

// Builds a unit's three scopes, guards its lifecycle and passes checked host calls on to
// Initialize, Cleanup, Reset and Render. DoInitialize has to succeed before DoRender will reach
// Render, and DoCleanup closes that window again. Parameter access walks from scope to element to
// stored value, while property listeners live in a separate list behind mListenersMutex. An
// unknown scope makes GetScope throw, whereas the Dispatch methods return a status for a missing
// element or parameter. A failed render leaves its code in mLastRenderError, where it waits for
// the property code to read it.
AUBase::AUBase(AudioComponentInstance instance, UInt32 inputs, UInt32 outputs) : ComponentBase(instance) {
    mGlobalScope.Initialize(kAudioUnitScope_Global, 1);
    mInputs.Initialize(kAudioUnitScope_Input, inputs);
    mOutputs.Initialize(kAudioUnitScope_Output, outputs);
}

AUBase::~AUBase() = default;

AUScope& AUBase::GetScope(AudioUnitScope scope) {
    switch (scope) {
    case kAudioUnitScope_Global: return mGlobalScope;
    case kAudioUnitScope_Input: return mInputs;
    case kAudioUnitScope_Output: return mOutputs;
    default: ThrowStatus(kAudioUnitErr_InvalidScope, "GetScope");
    }
}

AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element) {
    return GetScope(scope).SafeGetElement(element);
}

// The cast is unchecked and relies on the input scope holding only AUInputElement objects. A bad
// index throws in SafeGetElement before the cast matters.
AUInputElement* AUBase::GetInput(UInt32 element) {
    return static_cast<AUInputElement*>(mInputs.SafeGetElement(element));
}

AUOutputElement* AUBase::GetOutput(UInt32 element) {
    return static_cast<AUOutputElement*>(mOutputs.SafeGetElement(element));
}

// [main thread]
OSStatus AUBase::DoInitialize() {
    // A repeated call succeeds without running Initialize again, so Initialize and Cleanup stay
    // paired.
    if (mInitialized) return noErr;
    OSStatus err = Initialize();
    if (err != noErr) {
        // Initialize may have stopped halfway, so Cleanup must cope with resources that were never
        // set up. The flag is still false, and a later call starts over.
        Cleanup();
        return err;
    }
    mInitialized = true;
    return noErr;
}

// [main thread]
void AUBase::DoCleanup() {
    if (!mInitialized) return;
    Cleanup();
    mInitialized = false;
}

// [main thread]; not while the unit renders
OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element) {
    return Reset(scope, element);
}

// [render thread]; no locks, no allocation
OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 outputBus,
                          UInt32 frames, AudioBufferList& ioData) {
    OSStatus err = noErr;
    AUElement* element = nullptr;
    // The frame limit is tested before any buffer work because storage was sized for it.
    // GetElement gives null for a bad bus instead of throwing, which matters because these checks
    // sit outside the try block.
    if (!mInitialized) err = kAudioUnitErr_Uninitialized;
    else if (frames > mMaxFramesPerSlice) err = kAudioUnitErr_TooManyFramesToProcess;
    else if (!(element = mOutputs.GetElement(outputBus))) err = kAudioUnitErr_InvalidElement;
    if (err == noErr) {
        AUOutputElement& output = *static_cast<AUOutputElement*>(element);
        // Bytes per buffer, not per list: 512 frames of stereo Float32 need 512 x 8 = 4096 in one
        // interleaved buffer, or 512 x 4 = 2048 in each of two separate ones.
        UInt32 need = frames * output.BytesPerBufferFrame();
        if (ioData.mNumberBuffers != output.NumberBuffers()) err = kAudio_ParamError;
        for (UInt32 i = 0; err == noErr && i < ioData.mNumberBuffers; ++i)
            if (ioData.mBuffers[i].mData && ioData.mBuffers[i].mDataByteSize < need) err = kAudio_ParamError;
        if (err == noErr) {
            // Buffers the host left null are the unit's to provide.
            AudioBufferList& own = output.PrepareBuffer(frames);
            for (UInt32 i = 0; i < ioData.mNumberBuffers; ++i) {
                if (!ioData.mBuffers[i].mData) ioData.mBuffers[i].mData = own.mBuffers[i].mData;
                // Size is set to exactly what this slice needs, even when the host's buffer is
                // larger, so Render can take the length from the list.
                ioData.mBuffers[i].mDataByteSize = need;
            }
            try {
                err = Render(flags, timeStamp, frames, ioData);
            } catch (...) {
                err = StatusFromCurrentException();
            }
        }
    }
    // Success is not stored, so a good slice does not wipe out an earlier failure; a newer failure
    // replaces an older one.
    if (err != noErr) mLastRenderError.store(err, std::memory_order_relaxed);
    return err;
}

OSStatus AUBase::DispatchGetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                      AudioUnitParameterValue& out) {
    AUScope& s = GetScope(scope);
    AUElement* e = s.GetElement(element);
    if (!e) return kAudioUnitErr_InvalidElement;
    // Asking first turns a missing parameter into a status; GetParameter itself would throw.
    if (!e->HasParameter(id)) return kAudioUnitErr_InvalidParameter;
    out = e->GetParameter(id);
    return noErr;
}

OSStatus AUBase::DispatchSetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                      AudioUnitParameterValue value, UInt32) {
    AUScope& s = GetScope(scope);
    AUElement* e = s.GetElement(element);
    if (!e) return kAudioUnitErr_InvalidElement;
    // Hosts change values; only the unit's construction creates parameters.
    if (!e->HasParameter(id)) return kAudioUnitErr_InvalidParameter;
    // Numbers are stored as they come, however far out of range; NaN and the
    // infinities are not numbers a saved state could carry back.
    if (!std::isfinite(value)) return kAudioUnitErr_InvalidParameter;
    e->SetParameter(id, value);
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

UInt32 AUBase::SupportedNumChannels(const AUChannelInfo**) { return 0; }

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData) {
    if (!proc) return kAudio_ParamError;
    std::lock_guard lock(mListenersMutex);
    // Duplicates are kept, so a listener registered twice is called twice.
    mPropertyListeners.push_back({id, proc, userData});
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                        bool matchUserData) {
    std::lock_guard lock(mListenersMutex);
    // Removes every match, duplicates included. Without matchUserData, entries that differ only in
    // userData go as well, and finding nothing still counts as success.
    std::erase_if(mPropertyListeners, [&](const PropertyListener& l) {
        return l.id == id && l.proc == proc && (!matchUserData || l.userData == userData);
    });
    return noErr;
}

// the thread that changed the property; listeners are called synchronously
void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    // Listeners are called from a copy with the lock released, so one may add or remove listeners
    // from inside its callback. One removed during the round can still get this call.
    std::vector<PropertyListener> targets;
    {
        std::lock_guard lock(mListenersMutex);
        for (auto& l : mPropertyListeners)
            if (l.id == id) targets.push_back(l);
    }
    for (auto& l : targets) l.proc(l.userData, GetComponentInstance(), id, scope, element);
}

void AUBase::NotifyAllParametersChanged() {
    AudioUnitParameter any{GetComponentInstance(), kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
    AUParameterListenerNotify(nullptr, nullptr, &any);
}
