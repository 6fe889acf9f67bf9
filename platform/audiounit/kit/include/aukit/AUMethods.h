#pragma once
// The unit methods behind each selector, on an AUBase. Every one catches what
// the unit throws and answers a status; both dispatch paths call these.
#include "aukit/AUBase.h"
#include "audiounit/Components.h"

namespace aukit {

OSStatus CallInitialize(AUBase* unit);
OSStatus CallUninitialize(AUBase* unit);
OSStatus CallGetPropertyInfo(AUBase* unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32* outSize, Boolean* outWritable);
OSStatus CallGetProperty(AUBase* unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData, UInt32* ioSize);
OSStatus CallSetProperty(AUBase* unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* data, UInt32 size);
OSStatus CallGetParameter(AUBase* unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue* outValue);
OSStatus CallSetParameter(AUBase* unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffsetFrames);
OSStatus CallReset(AUBase* unit, AudioUnitScope scope, AudioUnitElement element);
OSStatus CallAddPropertyListener(AUBase* unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                 void* userData);
OSStatus CallRemovePropertyListener(AUBase* unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc);
OSStatus CallRemovePropertyListenerWithUserData(AUBase* unit, AudioUnitPropertyID id,
                                                AudioUnitPropertyListenerProc proc, void* userData);
// [render thread]; no locks, no allocation
OSStatus CallRender(AUBase* unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                    UInt32 outputBus, UInt32 frames, AudioBufferList* ioData);

// The legacy dispatcher for every selector but open: close destroys the unit.
ComponentResult DispatchComponentCall(ComponentParameters* params, AUBase* unit);

}  // namespace aukit
