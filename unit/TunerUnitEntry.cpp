// The two entry points the host finds by name.
#include "TunerUnit.h"
#include "aukit/AUPlugInDispatch.h"
#include <dlfcn.h>

static_assert(alignof(TunerUnit) <= alignof(std::max_align_t));

#define LUMO_EXPORT extern "C" __attribute__((visibility("default")))

// [main thread]
LUMO_EXPORT AudioComponentPlugInInterface* TunerUnitFactory(const AudioComponentDescription* desc) {
    return AUBaseFactory<TunerUnit>::Factory(desc);
}

// [main thread]; every call of a legacy instance
LUMO_EXPORT ComponentResult TunerUnitEntry(ComponentParameters* params, void* storage) {
    if (!params) return kAudio_ParamError;
    if (params->what != kComponentOpenSelect)
        return aukit::DispatchComponentCall(params, static_cast<TunerUnit*>(storage));
    using SetStorageFn = void (*)(ComponentInstance, void*);
    auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
    TunerUnit* unit = nullptr;
    try {
        std::lock_guard lock(AUConstructionLock());
        ComponentBase::NewInstanceTypeScope kind(ComponentBase::kComponentMgrInstance);
        unit = new TunerUnit(instance);
        unit->PostConstructor();
        // Looked up at run time: the host process provides it, or no legacy path exists.
        auto setStorage = reinterpret_cast<SetStorageFn>(dlsym(RTLD_DEFAULT, "SetComponentInstanceStorage"));
        if (!setStorage) {
            // A unit nobody can reach again would leak; refuse the open instead.
            delete unit;
            return kAudio_UnimplementedError;
        }
        setStorage(instance, unit);
        return noErr;
    } catch (...) {
        delete unit;
        return StatusFromCurrentException();
    }
}
