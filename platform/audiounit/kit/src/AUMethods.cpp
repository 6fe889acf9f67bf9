// The unit methods behind the selectors, and the legacy dispatcher.
#include "aukit/AUMethods.h"
#include <algorithm>
#include <iterator>

namespace aukit {

namespace {
// Runs one unit call behind the C-style functions below: a null unit gives kAudio_ParamError, and
// an exception becomes a status. The function is noexcept, so an exception that got past the
// handler would end the process.
template <class F>
OSStatus guarded(AUBase* unit, F&& f) noexcept {
    if (!unit) return kAudio_ParamError;
    try {
        return f();
    } catch (...) {
        // The current exception is rethrown and sorted by type in there, so this call has to stay
        // inside the handler.
        return StatusFromCurrentException();
    }
}
}  // namespace

OSStatus CallInitialize(AUBase* unit) {
    return guarded(unit, [&] { return unit->DoInitialize(); });
}

OSStatus CallUninitialize(AUBase* unit) {
    // The lambda supplies noErr itself, so a failure in DoCleanup is reported just when it throws.
    return guarded(unit, [&] { unit->DoCleanup(); return noErr; });
}

OSStatus CallGetPropertyInfo(AUBase* unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32* outSize, Boolean* outWritable) {
    return guarded(unit, [&] {
        // The results go into locals first. That lets a caller pass null for a value it does not
        // want, and leaves both of its variables unchanged on an error.
        UInt32 size = 0;
        bool writable = false;
        OSStatus err = unit->DispatchGetPropertyInfo(id, scope, element, size, writable);
        if (err == noErr) {
            if (outSize) *outSize = size;
            if (outWritable) *outWritable = writable;
        }
        return err;
    });
}

OSStatus CallGetProperty(AUBase* unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData, UInt32* ioSize) {
    // ioSize is bound to a reference below, so null has to be refused here. outData is passed on
    // as it came, null included.
    if (!ioSize) return kAudio_ParamError;
    return guarded(unit, [&] { return unit->DispatchGetProperty(id, scope, element, outData, *ioSize); });
}

OSStatus CallSetProperty(AUBase* unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* data, UInt32 size) {
    return guarded(unit, [&] { return unit->DispatchSetProperty(id, scope, element, data, size); });
}

OSStatus CallGetParameter(AUBase* unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue* outValue) {
    // Checked before the lambda dereferences it; the unit itself is checked by guarded.
    if (!outValue) return kAudio_ParamError;
    return guarded(unit, [&] { return unit->DispatchGetParameter(id, scope, element, *outValue); });
}

OSStatus CallSetParameter(AUBase* unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffsetFrames) {
    return guarded(unit, [&] { return unit->DispatchSetParameter(id, scope, element, value, bufferOffsetFrames); });
}

OSStatus CallReset(AUBase* unit, AudioUnitScope scope, AudioUnitElement element) {
    return guarded(unit, [&] { return unit->DoReset(scope, element); });
}

OSStatus CallAddPropertyListener(AUBase* unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                 void* userData) {
    return guarded(unit, [&] { return unit->AddPropertyListener(id, proc, userData); });
}

OSStatus CallRemovePropertyListener(AUBase* unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc) {
    // There is no userData to compare here, so nullptr goes along with false. The variant below
    // passes true, which keeps the two requests apart even when its userData is null.
    return guarded(unit, [&] { return unit->RemovePropertyListener(id, proc, nullptr, false); });
}

OSStatus CallRemovePropertyListenerWithUserData(AUBase* unit, AudioUnitPropertyID id,
                                                AudioUnitPropertyListenerProc proc, void* userData) {
    return guarded(unit, [&] { return unit->RemovePropertyListener(id, proc, userData, true); });
}

// [render thread]; no locks, no allocation
OSStatus CallRender(AUBase* unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                    UInt32 outputBus, UInt32 frames, AudioBufferList* ioData) {
    // These three become references in DoRender, which cannot express null, so the check must come
    // first.
    if (!ioActionFlags || !timeStamp || !ioData) return kAudio_ParamError;
    return guarded(unit, [&] { return unit->DoRender(*ioActionFlags, *timeStamp, outputBus, frames, *ioData); });
}

namespace {
// Reads slot i of the call's parameters as a T. Neither the index nor the type is checked, so each
// case in the dispatcher must use the order and the types the caller packed.
template <class T>
T arg(const ComponentParameters* p, size_t i) {
    return ComponentParameterValue<T>(p->params[i]);
}

// Open (which the component's entry handles before it has a unit) and the
// selectors the switch below answers.
constexpr SInt16 kHandledSelectors[] = {
    kComponentOpenSelect, kComponentCloseSelect, kComponentCanDoSelect, kComponentVersionSelect,
    kAudioUnitInitializeSelect, kAudioUnitUninitializeSelect, kAudioUnitGetPropertyInfoSelect,
    kAudioUnitGetPropertySelect, kAudioUnitSetPropertySelect, kAudioUnitGetParameterSelect,
    kAudioUnitSetParameterSelect, kAudioUnitResetSelect, kAudioUnitAddPropertyListenerSelect,
    kAudioUnitRemovePropertyListenerSelect, kAudioUnitRemovePropertyListenerWithUserDataSelect,
    kAudioUnitRenderSelect,
};
}  // namespace

// Unpacks a legacy component call into typed arguments and forwards it to the Call functions
// above, which do the null checks and catch exceptions. Most selectors return a status, but
// version returns a number and can-do returns 1 or 0.
ComponentResult DispatchComponentCall(ComponentParameters* p, AUBase* unit) {
    if (!p) return kAudio_ParamError;
    if (!unit) return kAudio_ParamError;  // open never stored a unit
    switch (p->what) {
    case kComponentCloseSelect:
        // An exception from PreDestructor is dropped so that the unit is still deleted and the
        // close still succeeds.
        try {
            unit->PreDestructor();
        } catch (...) {
        }
        // Closing ends the unit's life here; the caller must not dispatch to this pointer again.
        delete unit;
        return noErr;
    case kComponentVersionSelect:
        // A status from an exception comes back through the same return value as the version
        // number.
        return guarded(unit, [&] { return unit->Version(); });
    case kComponentCanDoSelect: {
        // Narrowing to 16 bits restores the sign of negative selectors: a slot that reads
        // 0x0000FFFF becomes -1, the same as one that was sign-extended.
        const SInt16 s = SInt16(arg<SInt32>(p, 0));
        // The answer comes from the table, not from the switch. A selector added to the switch
        // must be added to the table too, or callers are told it is not supported.
        return std::find(std::begin(kHandledSelectors), std::end(kHandledSelectors), s) != std::end(kHandledSelectors);
    }
    case kAudioUnitInitializeSelect: return CallInitialize(unit);
    case kAudioUnitUninitializeSelect: return CallUninitialize(unit);
    case kAudioUnitGetPropertyInfoSelect:
        // The slots follow the order of the function's arguments after the unit. The last two may
        // be null, as the function allows for that.
        return CallGetPropertyInfo(unit, arg<UInt32>(p, 0), arg<UInt32>(p, 1), arg<UInt32>(p, 2), arg<UInt32*>(p, 3),
                                   arg<Boolean*>(p, 4));
    case kAudioUnitGetPropertySelect:
        return CallGetProperty(unit, arg<UInt32>(p, 0), arg<UInt32>(p, 1), arg<UInt32>(p, 2), arg<void*>(p, 3),
                               arg<UInt32*>(p, 4));
    case kAudioUnitSetPropertySelect:
        return CallSetProperty(unit, arg<UInt32>(p, 0), arg<UInt32>(p, 1), arg<UInt32>(p, 2), arg<const void*>(p, 3),
                               arg<UInt32>(p, 4));
    case kAudioUnitGetParameterSelect:
        return CallGetParameter(unit, arg<UInt32>(p, 0), arg<UInt32>(p, 1), arg<UInt32>(p, 2),
                                arg<AudioUnitParameterValue*>(p, 3));
    case kAudioUnitSetParameterSelect:
        // Slot 3 is the one argument read as Float32; the rest are unsigned integers. Reading it
        // as an integer would hand the unit a different value.
        return CallSetParameter(unit, arg<UInt32>(p, 0), arg<UInt32>(p, 1), arg<UInt32>(p, 2), arg<Float32>(p, 3),
                                arg<UInt32>(p, 4));
    case kAudioUnitResetSelect: return CallReset(unit, arg<UInt32>(p, 0), arg<UInt32>(p, 1));
    case kAudioUnitAddPropertyListenerSelect:
        return CallAddPropertyListener(unit, arg<UInt32>(p, 0), arg<AudioUnitPropertyListenerProc>(p, 1),
                                       arg<void*>(p, 2));
    case kAudioUnitRemovePropertyListenerSelect:
        return CallRemovePropertyListener(unit, arg<UInt32>(p, 0), arg<AudioUnitPropertyListenerProc>(p, 1));
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return CallRemovePropertyListenerWithUserData(unit, arg<UInt32>(p, 0),
                                                      arg<AudioUnitPropertyListenerProc>(p, 1), arg<void*>(p, 2));
    case kAudioUnitRenderSelect:
        // The pointers come straight from the slots, and CallRender rejects null ones before it
        // uses them.
        return CallRender(unit, arg<AudioUnitRenderActionFlags*>(p, 0), arg<const AudioTimeStamp*>(p, 1),
                          arg<UInt32>(p, 2), arg<UInt32>(p, 3), arg<AudioBufferList*>(p, 4));
    default:
        // Selectors without a case end here, including open, which the table nevertheless lists as
        // handled.
        return kAudio_UnimplementedError;
    }
}

}  // namespace aukit
