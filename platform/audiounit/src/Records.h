#pragma once
// What the opaque handles point at. Components live for the process; an
// instance record lives from open to dispose.
// [main thread], never the render thread, unless a field says otherwise.
#include "audiounit/AudioComponent.h"
#include "audiounit/Components.h"
#include <mutex>
#include <string>

struct OpaqueAudioComponent {
    AudioComponentDescription description{};
    UInt32 version = 0;
    std::string name;
    std::string factoryName;
    std::string entryName;  // empty: no legacy entry
    NSBundle* bundle = nullptr;

    // Resolved on first use, under loadMutex.
    std::mutex loadMutex;
    bool resolved = false;
    OSStatus resolveStatus = noErr;
    AudioComponentFactoryFunction factory = nullptr;
    ComponentRoutineProcPtr entry = nullptr;
};

struct OpaqueAudioComponentInstance {
    AudioComponent component = nullptr;
    AudioComponentPlugInInterface* plugIn = nullptr;  // audio-component instances
    ComponentRoutineProcPtr entry = nullptr;          // legacy instances
    void* storage = nullptr;                          // legacy: set by the component at open
    // Looked up once at open: a render call then costs one indirect call
    // rather than a lookup through the plug-in record first.
    AudioComponentMethod render = nullptr;
};

namespace lumo::au {
// Loads the bundle's executable and resolves the component's functions once.
OSStatus resolveComponent(AudioComponent component);
// Drops every listener registration that names the unit (at dispose).
void forgetUnitInListeners(AudioComponentInstance unit);
}  // namespace lumo::au
