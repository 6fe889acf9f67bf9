// The one symbol the bundle exports: lv2_descriptor, for both plug-ins.
#include <lv2/core/lv2.h>

#include <cstring>

#include "TunerPlugin.h"
#include "TunerTemperaments.h"

namespace lumo::lv2 {
namespace {

template <uint32_t Channels>
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
    return TunerPlugin::create(rate, Channels, shippedTemperamentRows());
}

TunerPlugin* plugin(LV2_Handle h) { return static_cast<TunerPlugin*>(h); }

void connectPort(LV2_Handle h, uint32_t port, void* data) { plugin(h)->connect(port, data); }
void activate(LV2_Handle h) { plugin(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { plugin(h)->run(frames); }
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle h) { delete plugin(h); }
const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptors[] = {
    {kMonoUri, instantiate<1>, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kStereoUri, instantiate<2>, connectPort, activate, run, deactivate, cleanup, extensionData},
};

}  // namespace
}  // namespace lumo::lv2

// [any thread]
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    constexpr uint32_t count = sizeof lumo::lv2::kDescriptors / sizeof lumo::lv2::kDescriptors[0];
    return index < count ? &lumo::lv2::kDescriptors[index] : nullptr;
}
