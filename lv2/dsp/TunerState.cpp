// The plug-in's own state beside its ports: the temperament by title.
#include <cstring>
#include <string_view>

#include "TunerPlugin.h"

namespace lumo::lv2 {

LV2_State_Status TunerPlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (mUrids.temperament == 0) return LV2_STATE_ERR_NO_FEATURE;
    const int32_t port = portTuning();
    const char* title = mTuning.title(mTuning.resolve(port));
    // A Tuning without a row has no title: the port alone says it.
    if (title == nullptr) return LV2_STATE_SUCCESS;
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    if (LV2_State_Status s =
            store(handle, mUrids.temperament, title, std::strlen(title) + 1, mUrids.atomString, flags))
        return s;
    return store(handle, mUrids.tuning, &port, sizeof port, mUrids.atomInt, flags);
}

// What arrives is checked: a title is a string ending in its terminator, the
// number a 32-bit integer; anything else is ignored.
LV2_State_Status TunerPlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (mUrids.temperament == 0) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* title = retrieve(handle, mUrids.temperament, &size, &type, &flags);
    if (title == nullptr || type != mUrids.atomString || size == 0 ||
        static_cast<const char*>(title)[size - 1] != '\0')
        return LV2_STATE_SUCCESS;
    const void* number = retrieve(handle, mUrids.tuning, &size, &type, &flags);
    if (number == nullptr || type != mUrids.atomInt || size != sizeof(int32_t)) return LV2_STATE_SUCCESS;
    int32_t savedPort;
    std::memcpy(&savedPort, number, sizeof savedPort);
    mTuning.restore(std::string_view(static_cast<const char*>(title)), savedPort);
    return LV2_STATE_SUCCESS;
}

}  // namespace lumo::lv2
