// Instance creation and the host calls on units.
#include "MethodCall.h"
#include <new>

using lumo::au::callMethod;

extern "C" {

// Loads the component's code if needed, asks its factory for a plug-in record, then opens that
// record on a new instance. *out stays null unless every step succeeds.
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* out) {
    if (!out) return kAudio_ParamError;
    *out = nullptr;
    if (!component) return kAudio_ParamError;
    if (OSStatus err = lumo::au::resolveComponent(component)) return err;
    // Resolving can succeed with just a legacy entry function; such a component is opened through
    // OpenAComponent instead.
    if (!component->factory) return kAudio_UnimplementedError;
    // The nothrow form turns lack of memory into a status, since callers of this C function expect
    // one.
    auto* instance = new (std::nothrow) OpaqueAudioComponentInstance;
    if (!instance) return kAudio_MemFullError;
    instance->component = component;
    AudioComponentPlugInInterface* plugIn = component->factory(&component->description);
    if (!plugIn) {
        delete instance;
        return kAudio_MemFullError;
    }
    // Stored before Open, which receives the instance: a call made on it from inside Open can
    // already find the plug-in.
    instance->plugIn = plugIn;
    // A failed Open frees the plug-in's record itself.
    if (OSStatus err = plugIn->Open(plugIn, instance)) {
        delete instance;
        return err;
    }
    // May be null when the unit offers no render method; AudioUnitRender then falls back to
    // callMethod, which reports it as unimplemented.
    instance->render = plugIn->Lookup(kAudioUnitRenderSelect);
    *out = instance;
    return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance) {
    // Legacy instances have no plugIn and are refused here; CloseComponent is their counterpart.
    if (!instance || !instance->plugIn) return kAudio_ParamError;
    // Done before Close and delete, so no listener registration still names the instance once its
    // memory is gone.
    lumo::au::forgetUnitInListeners(instance);
    OSStatus err = instance->plugIn->Close(instance->plugIn);
    // The record is freed even when Close reports an error, so the handle is dead whatever is
    // returned.
    delete instance;
    return err;
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance) {
    return instance ? instance->component : nullptr;
}

OSStatus AudioUnitInitialize(AudioUnit unit) {
    // The Proc type has to agree with the selector: callMethod casts the looked-up method to it,
    // and the compiler cannot check the match.
    return callMethod<AudioUnitInitializeProc>(unit, kAudioUnitInitializeSelect);
}

OSStatus AudioUnitUninitialize(AudioUnit unit) {
    return callMethod<AudioUnitUninitializeProc>(unit, kAudioUnitUninitializeSelect);
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outSize, Boolean* outWritable) {
    // Both output pointers go to the unit as given, null included, so handling them is up to the
    // unit.
    return callMethod<AudioUnitGetPropertyInfoProc>(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element,
                                                    outSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioSize) {
    // ioSize carries the size of the caller's buffer in and the size of the data out, so it is
    // required; outData is passed on unchecked.
    if (!ioSize) return kAudio_ParamError;
    return callMethod<AudioUnitGetPropertyProc>(unit, kAudioUnitGetPropertySelect, id, scope, element, outData,
                                                ioSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, UInt32 size) {
    // For a legacy instance these five arguments become five parameter words, 40 bytes of
    // paramSize on a 64-bit system.
    return callMethod<AudioUnitSetPropertyProc>(unit, kAudioUnitSetPropertySelect, id, scope, element, data, size);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData) {
    if (!proc) return kAudio_ParamError;
    return callMethod<AudioUnitAddPropertyListenerProc>(unit, kAudioUnitAddPropertyListenerSelect, id, proc,
                                                        userData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData) {
    // The unit gets proc and userData together, so it can tell apart registrations that share one
    // proc.
    return callMethod<AudioUnitRemovePropertyListenerWithUserDataProc>(
        unit, kAudioUnitRemovePropertyListenerWithUserDataSelect, id, proc, userData);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue) {
    // Checked here, so neither path reaches a unit with nowhere to put the value.
    if (!outValue) return kAudio_ParamError;
    return callMethod<AudioUnitGetParameterProc>(unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetFrames) {
    // bufferOffsetFrames is a position within a render buffer, and passes to the unit without a
    // range check.
    return callMethod<AudioUnitSetParameterProc>(unit, kAudioUnitSetParameterSelect, id, scope, element, value,
                                                 bufferOffsetFrames);
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBus, UInt32 frames, AudioBufferList* ioData) {
    // A null unit is not tested here; it fails the next condition and callMethod returns the
    // parameter error.
    if (!ioActionFlags || !timeStamp || !ioData) return kAudio_ParamError;
    // Uses the method stored when the instance was opened. Legacy instances have no stored method
    // and take the callMethod route, which packs the arguments into a parameter block.
    if (unit && unit->render)
        return reinterpret_cast<AudioUnitRenderProc>(unit->render)(unit->plugIn, ioActionFlags, timeStamp, outputBus,
                                                                   frames, ioData);
    return callMethod<AudioUnitRenderProc>(unit, kAudioUnitRenderSelect, ioActionFlags, timeStamp, outputBus, frames,
                                           ioData);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
    // Scope and element are not checked here; the unit's own status comes back unchanged.
    return callMethod<AudioUnitResetProc>(unit, kAudioUnitResetSelect, scope, element);
}

}  // extern "C"
