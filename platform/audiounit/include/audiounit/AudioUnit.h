#pragma once
// The host calls on a unit. Each dispatches through the instance's method
// lookup (or its legacy entry), as a host on the platform does.
// [main thread] on the unit's side means the host's control thread, the one
// that opens, configures and initializes the unit (not necessarily the
// process's main thread); [render thread] the one that renders it.
#include "audiounit/AudioUnitProperties.h"

enum : SInt16 {
    kAudioUnitInitializeSelect = 1,
    kAudioUnitUninitializeSelect = 2,
    kAudioUnitGetPropertyInfoSelect = 3,
    kAudioUnitGetPropertySelect = 4,
    kAudioUnitSetPropertySelect = 5,
    kAudioUnitGetParameterSelect = 6,
    kAudioUnitSetParameterSelect = 7,
    kAudioUnitResetSelect = 9,
    kAudioUnitAddPropertyListenerSelect = 10,
    kAudioUnitRemovePropertyListenerSelect = 11,
    kAudioUnitRenderSelect = 14,
    kAudioUnitRemovePropertyListenerWithUserDataSelect = 18,
};

// The exact signatures behind each selector, for Lookup's callers.
typedef OSStatus (*AudioUnitInitializeProc)(void* self);
typedef OSStatus (*AudioUnitUninitializeProc)(void* self);
typedef OSStatus (*AudioUnitGetPropertyInfoProc)(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                                                 AudioUnitElement element, UInt32* outSize, Boolean* outWritable);
typedef OSStatus (*AudioUnitGetPropertyProc)(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element, void* outData, UInt32* ioSize);
typedef OSStatus (*AudioUnitSetPropertyProc)(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element, const void* data, UInt32 size);
typedef OSStatus (*AudioUnitGetParameterProc)(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                              AudioUnitElement element, AudioUnitParameterValue* outValue);
typedef OSStatus (*AudioUnitSetParameterProc)(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                                              AudioUnitElement element, AudioUnitParameterValue value,
                                              UInt32 bufferOffsetFrames);
typedef OSStatus (*AudioUnitResetProc)(void* self, AudioUnitScope scope, AudioUnitElement element);
typedef OSStatus (*AudioUnitAddPropertyListenerProc)(void* self, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
typedef OSStatus (*AudioUnitRemovePropertyListenerProc)(void* self, AudioUnitPropertyID id,
                                                        AudioUnitPropertyListenerProc proc);
typedef OSStatus (*AudioUnitRemovePropertyListenerWithUserDataProc)(void* self, AudioUnitPropertyID id,
                                                                    AudioUnitPropertyListenerProc proc,
                                                                    void* userData);
typedef OSStatus (*AudioUnitRenderProc)(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                                        const AudioTimeStamp* timeStamp, UInt32 outputBus, UInt32 frames,
                                        AudioBufferList* ioData);

extern "C" {

// [main thread]
OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
// [main thread] A read is preceded by an information query and fails
// when it fails; *ioSize must be at least the property's size. A null outData
// answers the size in *ioSize.
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outSize, Boolean* outWritable);
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, UInt32* ioSize);
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* data, UInt32 size);
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData);
OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData);
// [any thread]; values are stored unchanged
OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* outValue);
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 bufferOffsetFrames);
// [render thread]; no locks, no allocation
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBus, UInt32 frames, AudioBufferList* ioData);
// [main thread]; not while the unit renders
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);

}  // extern "C"
