#pragma once
// Components: finding them by description, creating and disposing of
// instances, and the plug-in record a component's factory hands out.
#include "audiounit/CoreAudioTypes.h"
#include "foundation/CoreFoundation.h"

struct OpaqueAudioComponent;
struct OpaqueAudioComponentInstance;
typedef OpaqueAudioComponent* AudioComponent;
typedef OpaqueAudioComponentInstance* AudioComponentInstance;

struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};

// A unit method, found through Lookup. Each selector has its own exact
// signature (the Audio*Proc types of AudioUnit.h); callers cast to it before calling.
typedef OSStatus (*AudioComponentMethod)(void* self, ...);

// What a factory returns: the first words of the component's instance record.
struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance instance);
    OSStatus (*Close)(void* self);
    AudioComponentMethod (*Lookup)(SInt16 selector);
    void* reserved;
};
typedef AudioComponentPlugInInterface* (*AudioComponentFactoryFunction)(const AudioComponentDescription* desc);

extern "C" {

// [any thread] Registration order; zero fields of the description match anything.
AudioComponent AudioComponentFindNext(AudioComponent after, const AudioComponentDescription* desc);
UInt32 AudioComponentCount(const AudioComponentDescription* desc);
OSStatus AudioComponentGetDescription(AudioComponent component, AudioComponentDescription* out);
OSStatus AudioComponentGetVersion(AudioComponent component, UInt32* out);
OSStatus AudioComponentCopyName(AudioComponent component, CFStringRef* out);  // +1

// [main thread] Loads the component's executable on first use, calls its
// factory and opens the record. On failure *out is null.
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* out);
// [main thread]; not while the instance renders.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance);
AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance instance);

// [main thread] Registers the components that a bundle's Contents/Info.plist
// lists under "AudioComponents" (an array of dictionaries with type, subtype,
// manufacturer, name, version, factoryFunction and, for the legacy entry,
// optionally entryFunction). `path` is one bundle or a folder of bundles.
// Answers how many components were added in *count (may be null); a bundle
// registered before is not added again. -43 when nothing there is a bundle.
// [main thread]
OSStatus AudioComponentRegisterBundles(const char* path, UInt32* count);

}  // extern "C"
