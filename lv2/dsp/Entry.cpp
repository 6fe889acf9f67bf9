// The one symbol the bundle exports: lv2_descriptor, for both plug-ins.
#include <lv2/core/lv2.h>

#include <cstring>

#include "Features.h"
#include "TunerPlugin.h"
#include "TunerTemperaments.h"

namespace lumo::lv2 {
namespace {

// The channel count is fixed at compile time by the descriptor the host picked, so the descriptor
// argument goes unread. A rate or channel count that create() refuses comes back as nullptr, which
// tells the host that instantiation failed.
template <uint32_t Channels>
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    // Bound by position: the names must keep the order of the URIs in the array below.
    const auto [worker, map, log] =
        findFeatures(features, std::array{LV2_WORKER__schedule, LV2_URID__map, LV2_LOG__log});
    TunerPlugin::HostFeatures host;
    // Each feature is optional. Without a worker, for instance, every block is read inside run().
    if (worker != nullptr) host.worker = static_cast<const LV2_Worker_Schedule*>(worker->data);
    if (map != nullptr) host.map = static_cast<const LV2_URID_Map*>(map->data);
    if (log != nullptr) host.log = static_cast<const LV2_Log_Log*>(log->data);
    return TunerPlugin::create(rate, Channels, shippedTemperamentRows(), host);
}

// The handle is the very pointer instantiate() returned, so the cast back is exact.
TunerPlugin* plugin(LV2_Handle h) { return static_cast<TunerPlugin*>(h); }

void connectPort(LV2_Handle h, uint32_t port, void* data) { plugin(h)->connect(port, data); }
void activate(LV2_Handle h) { plugin(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { plugin(h)->run(frames); }
// Nothing to stop here: activate() starts afresh and raises the epoch, so late answers of the last
// activation are ignored.
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle h) { delete plugin(h); }
LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data) {
    return plugin(h)->work(respond, handle, size, data);
}
LV2_Worker_Status workResponse(LV2_Handle h, uint32_t size, const void* data) {
    return plugin(h)->workResponse(size, data);
}
// No end_run hook: workResponse() writes the outputs itself.
const LV2_Worker_Interface kWorker = {work, workResponse, nullptr};

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*) {
    return plugin(h)->save(store, handle);
}
LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const*) {
    return plugin(h)->restore(retrieve, handle);
}
const LV2_State_Interface kState = {save, restore};

const void* extensionData(const char* uri) {
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &kWorker;
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kState;
    return nullptr;
}

// The position is the index the host asks for: 0 mono, 1 stereo. The template argument must match
// the ports described for the URI: audio ports 22 and 23 for mono, 22 to 25 for stereo.
const LV2_Descriptor kDescriptors[] = {
    {kMonoUri, instantiate<1>, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kStereoUri, instantiate<2>, connectPort, activate, run, deactivate, cleanup, extensionData},
};

}  // namespace
}  // namespace lumo::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    constexpr uint32_t count = sizeof lumo::lv2::kDescriptors / sizeof lumo::lv2::kDescriptors[0];
    // Hosts count up from 0 until they get nullptr, here at index 2.
    return index < count ? &lumo::lv2::kDescriptors[index] : nullptr;
}
