#pragma once
// Reaches a unit method either through the plug-in record's Lookup or, for a
// legacy instance, through its entry function with a parameter block.
#include "Records.h"
#include "audiounit/AudioUnit.h"

namespace lumo::au {

// [render thread] too: a switch in the unit and one indirect call; no locks
template <class Proc, class... Args>
OSStatus callMethod(AudioUnit unit, SInt16 selector, Args... args) {
    if (!unit) return kAudio_ParamError;
    if (unit->plugIn) {
        AudioComponentMethod method = unit->plugIn->Lookup(selector);
        if (!method) return kAudio_UnimplementedError;
        return reinterpret_cast<Proc>(method)(unit->plugIn, args...);
    }
    if (unit->entry) {
        static_assert(sizeof...(Args) <= 8);
        ComponentParameters block{};
        block.what = selector;
        block.paramSize = UInt8(sizeof...(Args) * sizeof(uintptr_t));
        size_t i = 0;
        ((block.params[i++] = ComponentParameterWord(args)), ...);
        return unit->entry(&block, unit->storage);
    }
    return kAudio_ParamError;
}

}  // namespace lumo::au
