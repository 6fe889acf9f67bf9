#pragma once
// The legacy component path: an instance is opened through the component's
// entry function, which every call reaches with a parameter block and the
// instance's storage. The host calls of AudioUnit.h work on such instances too.
#include "audiounit/AudioComponent.h"
#include <bit>
#include <type_traits>

typedef AudioComponent Component;
typedef AudioComponentInstance ComponentInstance;
typedef SInt32 ComponentResult;

enum : SInt16 {
    kComponentOpenSelect = -1,   // params[0]: the ComponentInstance
    kComponentCloseSelect = -2,  // params[0]: the ComponentInstance
    kComponentCanDoSelect = -3,  // params[0]: the selector asked about
    kComponentVersionSelect = -4,
};

// The block an entry function receives. Unlike the platform's, arguments are
// in call order, each widened to one word (floats by their bit pattern).
struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize;  // bytes of params in use
    SInt16 what;      // the selector
    UInt32 reserved;
    uintptr_t params[8];
};

typedef ComponentResult (*ComponentRoutineProcPtr)(ComponentParameters* params, void* storage);

// One argument as a word of the block, and back again: the host side packs
// with the first, the component's dispatcher unpacks with the second.
template <class T>
constexpr uintptr_t ComponentParameterWord(T value) {
    if constexpr (std::is_pointer_v<T>) return reinterpret_cast<uintptr_t>(value);
    else if constexpr (std::is_same_v<T, Float32>) return std::bit_cast<UInt32>(value);
    else return static_cast<uintptr_t>(value);
}
template <class T>
constexpr T ComponentParameterValue(uintptr_t word) {
    if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(word);
    else if constexpr (std::is_same_v<T, Float32>) return std::bit_cast<Float32>(UInt32(word));
    else return static_cast<T>(word);
}

extern "C" {

// [main thread] -4 when the component has no legacy entry.
OSErr OpenAComponent(Component component, ComponentInstance* out);
// [main thread]
OSErr CloseComponent(ComponentInstance instance);
// Called by the component during open; what later calls receive as storage.
void SetComponentInstanceStorage(ComponentInstance instance, void* storage);
void* GetComponentInstanceStorage(ComponentInstance instance);
// Calls the entry with a prepared block (selector and arguments filled in).
ComponentResult CallComponentDispatch(ComponentInstance instance, ComponentParameters* params);
// The unit's own version, through kComponentVersionSelect.
ComponentResult GetComponentVersion(ComponentInstance instance);

}  // extern "C"
