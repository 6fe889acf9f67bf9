// The plug-in's own state beside its ports: the temperament by title, and a
// Scala scale and map by their texts, so a session read elsewhere, without the
// files, tunes the same.
#include <cstring>
#include <optional>
#include <string_view>

#include "TunerPlugin.h"
#include "core/KeyboardMap.h"
#include "core/ScalaScale.h"

namespace lumo::lv2 {
namespace {

// A string atom's text, ending in its terminator, or nullopt.
std::optional<std::string_view> textOf(const void* value, size_t size, uint32_t type, uint32_t stringType) {
    if (value == nullptr || type != stringType || size == 0 || static_cast<const char*>(value)[size - 1] != '\0')
        return std::nullopt;
    return std::string_view(static_cast<const char*>(value), size - 1);
}

}  // namespace

LV2_State_Status TunerPlugin::saveScale(LV2_State_Store_Function store, LV2_State_Handle handle) {
    const ScaleChoice& c = *mChoice.load(std::memory_order_acquire);
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    if (!c.scaleText.empty())
        if (LV2_State_Status s = store(handle, mUrids.scale, c.scaleText.c_str(), c.scaleText.size() + 1,
                                       mUrids.atomString, flags))
            return s;
    if (c.mapText.empty()) return LV2_STATE_SUCCESS;
    return store(handle, mUrids.scaleMap, c.mapText.c_str(), c.mapText.size() + 1, mUrids.atomString, flags);
}

// A state without a scale, or with one that does not read, leaves the tuning
// to the ports. A map without a scale waits for one, as when chosen so.
void TunerPlugin::restoreScale(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = retrieve(handle, mUrids.scale, &size, &type, &flags);
    const std::optional<std::string_view> scale = textOf(value, size, type, mUrids.atomString);
    value = retrieve(handle, mUrids.scaleMap, &size, &type, &flags);
    const std::optional<std::string_view> map = textOf(value, size, type, mUrids.atomString);
    std::unique_ptr<const ScaleChoice> choice;
    try {
        choice = makeScaleChoice("", std::string(scale.value_or("")), "scale", "", std::string(map.value_or("")),
                                 "map");
    } catch (const core::ScalaError&) {
        choice = std::make_unique<const ScaleChoice>();
    } catch (const std::bad_alloc&) {
        return;
    }
    mChoice.store(keep(std::move(choice)), std::memory_order_release);
    mTellChoice = true;
}

LV2_State_Status TunerPlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (mUrids.temperament == 0) return LV2_STATE_ERR_NO_FEATURE;
    if (LV2_State_Status s = saveScale(store, handle)) return s;
    const int32_t port = portTuning();
    const int32_t tuning = mTuning.resolve(port);
    const char* title = mTuning.title(tuning);
    // A Tuning without a row has no title: the port alone says it.
    if (title == nullptr) return LV2_STATE_SUCCESS;
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    if (LV2_State_Status s =
            store(handle, mUrids.temperament, title, std::strlen(title) + 1, mUrids.atomString, flags))
        return s;
    if (const std::string* text = mTunings->userText(tuning))
        if (LV2_State_Status s = store(handle, mUrids.temperamentScale, text->c_str(), text->size() + 1,
                                       mUrids.atomString, flags))
            return s;
    return store(handle, mUrids.tuning, &port, sizeof port, mUrids.atomInt, flags);
}

// The text wins over this machine's file of the same title, and stands in for
// a file it does not have. False when the state holds none that reads.
bool TunerPlugin::restoreUserTemperament(std::string_view title, int32_t savedPort,
                                         LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = retrieve(handle, mUrids.temperamentScale, &size, &type, &flags);
    const std::optional<std::string_view> text = textOf(value, size, type, mUrids.atomString);
    if (!text) return false;
    try {
        const core::Scale scale = core::parseScale(*text, title);
        if (!scale.isTwelveToneOctave()) return false;
        int32_t tuning = mLoadedTunings->findUser(title, *text);
        if (tuning < 0) {
            mTuningLists.push_back(mLoadedTunings->withUser(std::string(title), std::string(*text), scale));
            mTunings = mTuningLists.back().get();
            mTuning.setTitles(mTunings->titles());
            tuning = int32_t(mTunings->rows().size());
        }
        mTuning.restoreTo(tuning, savedPort);
        return true;
    } catch (const core::ScalaError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// What arrives is checked: a title is a string ending in its terminator, the
// number a 32-bit integer; anything else is ignored.
LV2_State_Status TunerPlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (mUrids.temperament == 0) return LV2_STATE_ERR_NO_FEATURE;
    restoreScale(retrieve, handle);
    mTunings = mLoadedTunings;
    mTuning.setTitles(mTunings->titles());
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* title = retrieve(handle, mUrids.temperament, &size, &type, &flags);
    const std::optional<std::string_view> name = textOf(title, size, type, mUrids.atomString);
    if (!name) return LV2_STATE_SUCCESS;
    const void* number = retrieve(handle, mUrids.tuning, &size, &type, &flags);
    if (number == nullptr || type != mUrids.atomInt || size != sizeof(int32_t)) return LV2_STATE_SUCCESS;
    int32_t savedPort;
    std::memcpy(&savedPort, number, sizeof savedPort);
    if (restoreUserTemperament(*name, savedPort, retrieve, handle)) return LV2_STATE_SUCCESS;
    mTuning.restore(*name, savedPort);
    return LV2_STATE_SUCCESS;
}

}  // namespace lumo::lv2
