// The one symbol the UI exports: lv2ui_descriptor.
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

#include "Features.h"
#include "TunerPorts.h"
#include "TunerUI.h"
#include "foundation/MainContext.h"

namespace lumo::lv2 {
namespace {

// Takes the option that has the sample rate's key, the float type and a float's size; the list
// ends at key 0. A rate given in another type is passed over, so the caller's default of 48000
// stands.
double offeredSampleRate(const LV2_Options_Option* options, const LV2_URID_Map* map, double fallback) {
    if (options == nullptr || map == nullptr) return fallback;
    const LV2_URID rate = map->map(map->handle, LV2_PARAMETERS__sampleRate);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o)
        if (o->key == rate && o->type == floatType && o->size == sizeof(float))
            return *static_cast<const float*>(o->value);
    return fallback;
}

// One instance of the UI: the panel and the main context it lives in (its run
// loop, its clock). Each call from the host binds the context, so the calling
// thread is the panel's main thread for that call; nothing of the host's (its
// main thread, its toolkit's loop) and nothing of another instance is taken.
struct Instance {
    MainContext context;  // first: it outlives the panel
    std::unique_ptr<TunerUI> ui;
};

// The host holds the returned handle until cleanup. On failure it gets null, the reason goes to
// its log and widget is left untouched.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char* bundlePath, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    TunerUI::HostOffer offer;
    offer.write = write;
    offer.controller = controller;
    // The names on the left take the features in the order of the array, so the two lists must
    // change together.
    const auto [parent, resize, optionsFeature, mapFeature, logFeature] = findFeatures(
        features, std::array{LV2_UI__parent, LV2_UI__resize, LV2_OPTIONS__options, LV2_URID__map, LV2_LOG__log});
    // The parent feature's data is the window number itself, carried in a pointer, so it is
    // converted and not dereferenced.
    if (parent != nullptr) offer.parentWindow = uint32_t(reinterpret_cast<uintptr_t>(parent->data));
    if (resize != nullptr) offer.resize = static_cast<const LV2UI_Resize*>(resize->data);
    const auto* options =
        optionsFeature != nullptr ? static_cast<const LV2_Options_Option*>(optionsFeature->data) : nullptr;
    const auto* map = mapFeature != nullptr ? static_cast<const LV2_URID_Map*>(mapFeature->data) : nullptr;
    const auto* log = logFeature != nullptr ? static_cast<const LV2_Log_Log*>(logFeature->data) : nullptr;
    offer.log = HostLog(log, map);
    offer.sampleRate = offeredSampleRate(options, map, offer.sampleRate);
    offer.map = map;
    std::string error;
    auto instance = std::make_unique<Instance>();
    {
        // The context must be bound while the panel is built, since the link takes the main run
        // loop of that moment.
        MainContext::Binding bound(instance->context);
        instance->ui = TunerUI::open(bundlePath, offer, &error);
    }
    if (!instance->ui) {
        offer.log.error(error);
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t(instance->ui->windowId()));
    return instance.release();
}

void cleanup(LV2UI_Handle h) {
    std::unique_ptr<Instance> instance(static_cast<Instance*>(h));
    // The panel is taken down while the context is bound. As the later local, the binding ends
    // before instance destroys the context.
    MainContext::Binding bound(instance->context);
    instance->ui.reset();
}

void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    Instance& instance = *static_cast<Instance*>(h);
    MainContext::Binding bound(instance.context);
    TunerUI* ui = instance.ui.get();
    // Format 0 is a plain float; a buffer of another size in that format is dropped and not tried
    // as an atom.
    if (format == 0 && size == sizeof(float)) ui->portEvent(port, *static_cast<const float*>(buffer));
    else if (format != 0 && format == ui->eventTransfer())
        ui->atomEvent(port, static_cast<const LV2_Atom*>(buffer), size);
}

int idle(LV2UI_Handle h) {
    Instance& instance = *static_cast<Instance*>(h);
    MainContext::Binding bound(instance.context);
    return instance.ui->idle();
}
const LV2UI_Idle_Interface kIdle = {idle};

const void* extensionData(const char* uri) {
    // The host finds idle() through this answer, and its calls are what turn the instance's run
    // loop.
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace
}  // namespace lumo::lv2

// LV2 hosts count up from 0 until they get null, so index 1 ends the list after one UI.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &lumo::lv2::kDescriptor : nullptr;
}
