// Hosts load and unload plug-ins all the time (a session closed and opened, a
// scan, an undo): every instantiate and cleanup, and every load and unload of
// the shared object, must give back what it took. The heap in use after many
// cycles is that after the first few.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <ostream>

#include "LilvRunner.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"

namespace {

using lumo::lv2::LilvRunner;

size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// One instance's life: instantiated, a block run through it (on the worker),
// cleaned up; the bundle's shared object is unloaded with it unless `pinned`.
void cycle(const char* uri) {
    constexpr double kRate = 48000.0;
    const uint32_t frames = TunerCaptureBlockLength(kRate) + 1;
    LilvRunner host(uri, kRate, frames, LUMO_LV2_BUNDLE, lumo::lv2::Worker::Inline);
    host.activate();
    for (uint32_t port : host.audioInputs())
        for (uint32_t i = 0; i < frames; ++i) host.audio(port)[i] = float(0.5 * std::sin(0.06 * i));
    host.run(frames);
    host.deactivate();
}

struct Case {
    const char* name;
    bool pinned;  // another instance keeps the shared object loaded
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LoadCycles : public ::testing::TestWithParam<Case> {};

TEST_P(LoadCycles, LeaveTheHeapAsTheyFoundIt) {
    std::unique_ptr<LilvRunner> pin;
    if (GetParam().pinned) pin = std::make_unique<LilvRunner>(lumo::lv2::kStereoUri, 48000.0, 64, LUMO_LV2_BUNDLE);
    constexpr int kWarmUp = 20, kCycles = 1000;
    for (int i = 0; i < kWarmUp; ++i) cycle(i % 2 ? lumo::lv2::kMonoUri : lumo::lv2::kStereoUri);
    // A cache that fills once (the allocator's, a library's) may grow the heap
    // within the first thousand cycles; a leak grows it in every thousand.
    auto thousand = [] {
        const size_t before = heapInUse();
        for (int i = 0; i < kCycles; ++i) cycle(i % 2 ? lumo::lv2::kMonoUri : lumo::lv2::kStereoUri);
        return long(heapInUse()) - long(before);
    };
    const long first = thousand();
    const long grown = std::min(first, thousand());
    // Less than 64 bytes a cycle: a leak of a block per cycle shows.
    EXPECT_LT(grown, 64L * kCycles) << grown / kCycles << " bytes a cycle";
}

INSTANTIATE_TEST_SUITE_P(Plugins, LoadCycles,
                         ::testing::Values(Case{"load_and_unload", false}, Case{"instantiate_and_cleanup", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
