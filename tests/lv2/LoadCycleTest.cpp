// Hosts load and unload plug-ins all the time (a session closed and opened, a
// scan, an undo): every instantiate and cleanup, and every load and unload of
// the shared object, must give back what it took. The heap in use after many
// cycles is that after the first few. One lilv world serves every cycle (a
// world of its own leaks a little at each load of the bundle's description).
#include <gtest/gtest.h>

#include <malloc.h>

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstddef>
#include <map>
#include <ostream>
#include <string>

#include "NamedCase.h"
#include "TunerPorts.h"

// AddressSanitizer's own count (its allocator leaves mallinfo2 empty).
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

struct Host {
    Host() {
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, LUMO_LV2_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
    ~Host() { lilv_world_free(world); }
    const LilvPlugin* plugin(const char* uri) {
        LilvNode* node = lilv_new_uri(world, uri);
        const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        return p;
    }
    // One instance's life with the features hosts give: instantiated,
    // activated, deactivated, freed.
    void cycle(const char* uri) {
        const LV2_Feature* features[] = {&mapFeature, &scheduleFeature, nullptr};
        LilvInstance* instance = lilv_plugin_instantiate(plugin(uri), 48000.0, features);
        ASSERT_NE(instance, nullptr);
        lilv_instance_activate(instance);
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }

    static LV2_URID map(LV2_URID_Map_Handle h, const char* uri) {
        auto& uris = *static_cast<std::map<std::string, LV2_URID>*>(h);
        return uris.emplace(uri, LV2_URID(uris.size() + 1)).first->second;
    }
    static LV2_Worker_Status refuse(LV2_Worker_Schedule_Handle, uint32_t, const void*) {
        return LV2_WORKER_ERR_NO_SPACE;
    }
    LilvWorld* world = lilv_world_new();
    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map uridMap{&uris, &Host::map};
    LV2_Worker_Schedule schedule{nullptr, &Host::refuse};
    const LV2_Feature mapFeature{LV2_URID__map, &uridMap};
    const LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
};

struct Case {
    const char* name;
    bool pinned;  // another instance keeps the shared object loaded
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LoadCycles : public ::testing::TestWithParam<Case> {};

TEST_P(LoadCycles, LeaveTheHeapAsTheyFoundIt) {
    Host host;
    const LV2_Feature* none[] = {nullptr};
    LilvInstance* pin =
        GetParam().pinned ? lilv_plugin_instantiate(host.plugin(lumo::lv2::kStereoUri), 48000.0, none) : nullptr;
    constexpr int kWarmUp = 20, kCycles = 1000;
    for (int i = 0; i < kWarmUp; ++i) host.cycle(i % 2 ? lumo::lv2::kMonoUri : lumo::lv2::kStereoUri);
    const size_t before = heapInUse();
    for (int i = 0; i < kCycles; ++i) host.cycle(i % 2 ? lumo::lv2::kMonoUri : lumo::lv2::kStereoUri);
    const long grown = long(heapInUse()) - long(before);
    // Less than 16 bytes a cycle: a leak of a block per cycle shows.
    EXPECT_LT(grown, 16L * kCycles) << grown / kCycles << " bytes a cycle";
    if (pin != nullptr) lilv_instance_free(pin);
}

INSTANTIATE_TEST_SUITE_P(Plugins, LoadCycles,
                         ::testing::Values(Case{"load_and_unload", false}, Case{"instantiate_and_cleanup", true}),
                         lumo::test::CaseName());

}  // namespace
