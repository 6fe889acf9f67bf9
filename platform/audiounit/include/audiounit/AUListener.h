#pragma once
// Parameter listeners. A listener delivers on its own run loop, in its mode.
// Coalescing: for each registration, the first change after a quiet interval
// is delivered at the loop's next pass in that mode; changes that arrive less
// than `interval` seconds after the last delivery are merged into one delivery,
// with the latest value, when the interval since that delivery has run out.
// A set or notify reaches every registration of the parameter except those the
// sending listener made with the sending object itself.
#include "audiounit/AudioUnitProperties.h"

struct OpaqueAUListener;
typedef OpaqueAUListener* AUParameterListenerRef;
typedef void (*AUParameterListenerProc)(void* userData, void* object, const AudioUnitParameter* parameter,
                                        AudioUnitParameterValue value);

// As a notified parameter id: every parameter of the unit changed (after a
// restored preset, for instance). Each registration on that unit then gets its
// own parameter's current value.
constexpr AudioUnitParameterID kAUParameterListener_AnyParameter = 0xFFFFFFFF;

extern "C" {

// [any thread]; run loop and mode are required, interval in seconds (>= 0)
OSStatus AUListenerCreate(AUParameterListenerProc proc, void* userData, CFRunLoopRef runLoop, CFStringRef mode,
                          Float32 interval, AUParameterListenerRef* outListener);
// [any thread] Cancels pending deliveries. When it returns, the proc is not running (unless
// it is the caller) and is never called again.
OSStatus AUListenerDispose(AUParameterListenerRef listener);
// [any thread] but the render thread, as are the calls below
OSStatus AUListenerAddParameter(AUParameterListenerRef listener, void* object, const AudioUnitParameter* parameter);
// -50 when (object, parameter) was not registered with this listener.
OSStatus AUListenerRemoveParameter(AUParameterListenerRef listener, void* object,
                                   const AudioUnitParameter* parameter);
// Writes the value to the unit, then notifies. sendingListener may be null.
OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                        const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                        UInt32 bufferOffsetFrames);
// Reads the unit's current value and notifies.
OSStatus AUParameterListenerNotify(AUParameterListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitParameter* parameter);

}  // extern "C"
