// The legacy component path: instances opened through an entry function.
#include "MethodCall.h"
#include <new>

extern "C" {

OSErr OpenAComponent(Component component, ComponentInstance* out) {
    if (!out) return kAudio_ParamError;
    *out = nullptr;
    if (!component) return kAudio_ParamError;
    // Shares its one-time load with AudioComponentInstanceNew, so whichever path comes first does
    // the work.
    if (OSStatus err = lumo::au::resolveComponent(component)) return OSErr(err);
    if (!component->entry) return kAudio_UnimplementedError;
    auto* instance = new (std::nothrow) OpaqueAudioComponentInstance;
    if (!instance) return kAudio_MemFullError;
    instance->component = component;
    // With entry set and plugIn left null, callMethod sends this instance's calls through the
    // parameter block.
    instance->entry = component->entry;
    ComponentParameters block{};
    block.what = kComponentOpenSelect;
    block.paramSize = sizeof(uintptr_t);
    // The open selector takes one word, the instance itself, which the component needs in order to
    // call SetComponentInstanceStorage.
    block.params[0] = reinterpret_cast<uintptr_t>(instance);
    // Storage is null here because the component has not made any yet.
    ComponentResult result = instance->entry(&block, nullptr);
    // Storage is required: an open that returns noErr without setting it is turned into
    // kAudio_UnspecifiedError.
    if (result != noErr || !instance->storage) {
        delete instance;
        return OSErr(result != noErr ? result : kAudio_UnspecifiedError);
    }
    *out = instance;
    return noErr;
}

OSErr CloseComponent(ComponentInstance instance) {
    if (!instance || !instance->entry) return kAudio_ParamError;
    // Comes before the close selector and the delete, while the instance pointer is still valid.
    lumo::au::forgetUnitInListeners(instance);
    ComponentParameters block{};
    block.what = kComponentCloseSelect;
    block.paramSize = sizeof(uintptr_t);
    block.params[0] = reinterpret_cast<uintptr_t>(instance);
    ComponentResult result = instance->entry(&block, instance->storage);
    // Freed whatever the component answered, so the handle must not be used again even after an
    // error.
    delete instance;
    return OSErr(result);
}

// Called by the component from inside its open selector.
__attribute__((visibility("default"))) void SetComponentInstanceStorage(ComponentInstance instance, void* storage) {
    if (instance) instance->storage = storage;
}

void* GetComponentInstanceStorage(ComponentInstance instance) { return instance ? instance->storage : nullptr; }

ComponentResult CallComponentDispatch(ComponentInstance instance, ComponentParameters* params) {
    // The caller's block goes through as it is; the instance's storage is added as the second
    // argument.
    if (!instance || !instance->entry || !params) return kAudio_ParamError;
    return instance->entry(params, instance->storage);
}

ComponentResult GetComponentVersion(ComponentInstance instance) {
    if (!instance || !instance->entry) return kAudio_ParamError;
    // Zero-initialised, so paramSize is 0: this selector carries no parameters, and the version
    // comes back as the result.
    ComponentParameters block{};
    block.what = kComponentVersionSelect;
    return instance->entry(&block, instance->storage);
}

}  // extern "C"
