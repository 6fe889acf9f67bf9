/*
 * Keeps the component interface and the C++ unit in one heap block, so the pointer the host holds
 * also leads back to the unit. Factory only allocates and fills the record; Open constructs the
 * unit in the trailing storage, and Close destroys it and frees the block. In between, Lookup
 * turns a selector into a plain function that takes the same self pointer, finds the unit and
 * forwards to the matching Call function. Those functions need a unit that was opened successfully
 * and not yet closed.
 */
#pragma once
// The two ways a host reaches a kit unit: the audio-component instance record
// (factory, Open, Close, Lookup) and the legacy entry's parameter block.
#include "aukit/AUMethods.h"
#include "aukit/ConstructionLock.h"
#include <cstddef>
#include <cstdlib>
#include <new>

namespace aukit {

// Lookup for a record whose unit UnitOf(self) finds: one function per selector.
template <AUBase* (*UnitOf)(void* self)>
struct PlugInMethods {
    // Here and below, self is the record's address, not the unit's, so it must go through UnitOf
    // before use.
    static OSStatus Initialize(void* self) { return CallInitialize(UnitOf(self)); }
    static OSStatus Uninitialize(void* self) { return CallUninitialize(UnitOf(self)); }
    static OSStatus GetPropertyInfo(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element, UInt32* outSize, Boolean* outWritable) {
        return CallGetPropertyInfo(UnitOf(self), id, scope, element, outSize, outWritable);
    }
    static OSStatus GetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                void* outData, UInt32* ioSize) {
        return CallGetProperty(UnitOf(self), id, scope, element, outData, ioSize);
    }
    static OSStatus SetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                const void* data, UInt32 size) {
        return CallSetProperty(UnitOf(self), id, scope, element, data, size);
    }
    static OSStatus GetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                 AudioUnitElement element, AudioUnitParameterValue* outValue) {
        return CallGetParameter(UnitOf(self), id, scope, element, outValue);
    }
    static OSStatus SetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                 AudioUnitElement element, AudioUnitParameterValue value, UInt32 offset) {
        return CallSetParameter(UnitOf(self), id, scope, element, value, offset);
    }
    static OSStatus Reset(void* self, AudioUnitScope scope, AudioUnitElement element) {
        return CallReset(UnitOf(self), scope, element);
    }
    static OSStatus AddPropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                        void* userData) {
        return CallAddPropertyListener(UnitOf(self), id, proc, userData);
    }
    static OSStatus RemovePropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc) {
        return CallRemovePropertyListener(UnitOf(self), id, proc);
    }
    // Carries the userData that tells apart two registrations of the same proc; the variant above
    // has only the proc to go by.
    static OSStatus RemovePropertyListenerWithUserData(void* self, AudioUnitPropertyID id,
                                                       AudioUnitPropertyListenerProc proc, void* userData) {
        return CallRemovePropertyListenerWithUserData(UnitOf(self), id, proc, userData);
    }
    // [render thread]; no locks, no allocation
    static OSStatus Render(void* self, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                           UInt32 bus, UInt32 frames, AudioBufferList* ioData) {
        return CallRender(UnitOf(self), flags, timeStamp, bus, frames, ioData);
    }

    // [render thread] too: a switch, no locks
    static AudioComponentMethod Lookup(SInt16 selector) {
        // Render is asked for on every slice; the rest rarely.
        if (selector == kAudioUnitRenderSelect) return reinterpret_cast<AudioComponentMethod>(&Render);
        // The casts erase the signatures, so a caller must cast back to the exact type that
        // belongs to the selector; a call through another type is undefined. Changing a signature
        // above therefore breaks callers without a compile error.
        switch (selector) {
        case kAudioUnitInitializeSelect: return reinterpret_cast<AudioComponentMethod>(&Initialize);
        case kAudioUnitUninitializeSelect: return reinterpret_cast<AudioComponentMethod>(&Uninitialize);
        case kAudioUnitGetPropertyInfoSelect: return reinterpret_cast<AudioComponentMethod>(&GetPropertyInfo);
        case kAudioUnitGetPropertySelect: return reinterpret_cast<AudioComponentMethod>(&GetProperty);
        case kAudioUnitSetPropertySelect: return reinterpret_cast<AudioComponentMethod>(&SetProperty);
        case kAudioUnitGetParameterSelect: return reinterpret_cast<AudioComponentMethod>(&GetParameter);
        case kAudioUnitSetParameterSelect: return reinterpret_cast<AudioComponentMethod>(&SetParameter);
        case kAudioUnitResetSelect: return reinterpret_cast<AudioComponentMethod>(&Reset);
        case kAudioUnitAddPropertyListenerSelect: return reinterpret_cast<AudioComponentMethod>(&AddPropertyListener);
        case kAudioUnitRemovePropertyListenerSelect:
            return reinterpret_cast<AudioComponentMethod>(&RemovePropertyListener);
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
            return reinterpret_cast<AudioComponentMethod>(&RemovePropertyListenerWithUserData);
        // Null tells the caller that the selector is not implemented, so the result needs a check
        // before the call.
        default: return nullptr;
        }
    }
};

}  // namespace aukit

// The instance record a factory hands out: the plug-in interface, then a
// construct and a destruct function, two null words, then the unit's storage.
struct AudioComponentPlugInInstance {
    // Must stay the first member: the factory returns its address, and Record casts that address
    // straight back to the whole record.
    AudioComponentPlugInInterface mPlugInInterface;
    void* (*mConstruct)(void* memory, AudioComponentInstance instance);
    void (*mDestruct)(void* memory);
    void* mPadding[2];
    // The 16 is only a minimum; Factory sets the real length. The alignment lets a unit be
    // constructed here, provided its type needs no more than max_align_t.
    alignas(std::max_align_t) unsigned char mInstanceStorage[16];  // grows with the unit's size
};

// Implementor must derive from AUBase and be constructible from an AudioComponentInstance. The
// members are static, so what differs between instances lives in the record alone.
template <class Implementor>
class AUBaseFactory {
public:
    // [main thread]
    static AudioComponentPlugInInterface* Factory(const AudioComponentDescription*) {
        // If the storage began at offset 64, a unit of 1000 bytes would ask for 1064.
        size_t size = offsetof(AudioComponentPlugInInstance, mInstanceStorage) + sizeof(Implementor);
        // The lower bound keeps the full record inside the block for a unit smaller than 16 bytes,
        // and calloc leaves the padding words null.
        void* memory = std::calloc(1, size < sizeof(AudioComponentPlugInInstance) ? sizeof(AudioComponentPlugInInstance) : size);
        if (!memory) return nullptr;
        auto* record = static_cast<AudioComponentPlugInInstance*>(memory);
        record->mPlugInInterface = {&Open, &Close, &Lookup, nullptr};
        record->mConstruct = &Construct;
        record->mDestruct = &Destruct;
        // No unit exists yet. The block now belongs to the caller until Close, or a failing Open,
        // frees it.
        return &record->mPlugInInterface;
    }

private:
    static AudioComponentPlugInInstance* Record(void* self) { return static_cast<AudioComponentPlugInInstance*>(self); }
    // Valid only once Construct has run; launder is needed because the storage is declared as
    // bytes but holds an Implementor.
    static Implementor* UnitIn(void* self) { return std::launder(reinterpret_cast<Implementor*>(Record(self)->mInstanceStorage)); }
    // The conversion to AUBase* happens here, where the full type is known, and adjusts the
    // address if the base is not at the start.
    static AUBase* UnitOf(void* self) { return UnitIn(self); }

    static void* Construct(void* memory, AudioComponentInstance instance) {
        if (!memory) return nullptr;
        return new (memory) Implementor(instance);
    }
    // Ends the unit's life but leaves its memory; freeing the record is a separate step.
    static void Destruct(void* memory) { static_cast<Implementor*>(memory)->~Implementor(); }

    static OSStatus Open(void* self, AudioComponentInstance instance) {
        AudioComponentPlugInInstance* record = Record(self);
        // Separates two failures: if the constructor throws, the language has already undone the
        // finished parts and the destructor must not run; if PostConstructor throws, the unit is
        // complete and has to be destroyed.
        bool constructed = false;
        try {
            // Held through PostConstructor. The kind scope is declared after it and so ends first,
            // still under the lock; both are gone before the catch block runs.
            std::lock_guard lock(AUConstructionLock());
            ComponentBase::NewInstanceTypeScope kind(ComponentBase::kAudioComponentInstance);
            record->mConstruct(record->mInstanceStorage, instance);
            constructed = true;
            UnitIn(self)->PostConstructor();
            return noErr;
        } catch (...) {
            OSStatus status = StatusFromCurrentException();
            if (constructed) record->mDestruct(record->mInstanceStorage);
            // A failed open consumes the record, so the host must not use or close it afterwards.
            std::free(record);
            return status;
        }
    }

    static OSStatus Close(void* self) {
        AudioComponentPlugInInstance* record = Record(self);
        OSStatus status = noErr;
        try {
            // Runs while the unit is still whole. If it throws, the status is kept for the host,
            // but the unit is destroyed and the block freed all the same.
            UnitIn(self)->PreDestructor();
        } catch (...) {
            status = StatusFromCurrentException();
        }
        record->mDestruct(record->mInstanceStorage);
        std::free(record);
        return status;
    }

    // UnitOf is a template argument, so each unit class gets its own set of methods and no extra
    // pointer has to be stored.
    static AudioComponentMethod Lookup(SInt16 selector) { return aukit::PlugInMethods<&UnitOf>::Lookup(selector); }
};
