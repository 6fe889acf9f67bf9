// run() allocates nothing once the plug-in is instantiated and activated,
// blocks and their readouts included, inline or through the host's worker,
// with a UI taking the blocks or not, a note locked (its string measured) or
// not, whatever the call sizes. Counts every malloc in the process, the plug-in's
// shared object included, while only the runs go on.
#include "CaptureChunks.h"
#include "CountedMalloc.h"
#include "LilvRunner.h"
#include "PatchMessages.h"
#include "ScaleParameters.h"
#include "TunerPorts.h"
#include "TunerUnitProperties.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lumo::lv2::LilvRunner;
using lumo::lv2::Worker;

struct Case {
    const char* uri;
    Worker worker;
    bool uiListening;
    bool locked = false;  // A4 locked, its 2nd partial read
    int tuning = 0;       // the tuning port
};

std::string nameOf(const Case& c) {
    return std::string(c.uri == std::string(lumo::lv2::kMonoUri) ? "mono" : "stereo") + "_" +
           lumo::lv2::workerName(c.worker) + (c.uiListening ? "_ui_listening" : "") +
           (c.locked ? "_locked" : "") + (c.tuning != 0 ? "_tuning_" + std::to_string(c.tuning) : "");
}

void PrintTo(const Case& c, std::ostream* os) { *os << nameOf(c); }

class RunAllocation : public ::testing::TestWithParam<Case> {};

TEST_P(RunAllocation, SteadyRunsAllocateNothing) {
    constexpr double kRate = 44100.0;
    constexpr uint32_t kMax = 8192;
    LilvRunner host(GetParam().uri, kRate, kMax, LUMO_LV2_BUNDLE, GetParam().worker);
    if (GetParam().locked) {
        host.control("lock") = 69.0f;
        host.control("partial") = 2.0f;
    }
    host.control("tuning") = float(GetParam().tuning);
    host.activate();
    const auto inputs = host.audioInputs();
    // 445 Hz and its octave, which every run reads again from the start.
    for (uint32_t port : inputs) {
        float* in = host.audio(port);
        for (uint32_t i = 0; i < kMax; ++i)
            in[i] = float(0.4 * std::sin(2 * M_PI * 445.0 * i / kRate) + 0.1 * std::sin(2 * M_PI * 890.0 * i / kRate));
    }
    const lumo::lv2::CaptureUrids urids(host.uridMap());
    const uint32_t notify = host.port("notify");
    if (GetParam().uiListening) {
        const lumo::lv2::CaptureRequest on = lumo::lv2::captureRequest(urids, true);
        host.sendEvent(host.port("control"), &on.atom);
    }
    const uint32_t slices[] = {512, 1, 4096, 333, 8192, 64, 7};
    uint64_t frames = 0;
    size_t chunks = 0;
    gCounting.store(true, std::memory_order_relaxed);
    for (int round = 0; round < 20; ++round)
        for (uint32_t n : slices) {
            host.run(n);
            frames += n;
            LV2_ATOM_SEQUENCE_FOREACH (host.sequence(notify), event) ++chunks;
        }
    gCounting.store(false, std::memory_order_relaxed);
    EXPECT_EQ(gAllocations.load(), 0);
    if (GetParam().uiListening) {
        EXPECT_GT(chunks, 20u);
    } else {
        EXPECT_EQ(chunks, 0u);
    }
    // Blocks were read: the tone's note is on the port.
    EXPECT_GT(frames, 20u * TunerCaptureBlockLength(kRate));
    EXPECT_EQ(host.control("note"), 69.0f);
    if (GetParam().locked) {
        // The string was measured while counting: its partial is on the port.
        EXPECT_GT(host.control("partial_frequency"), 0.0f);
        EXPECT_NEAR(host.control("lock_target"), 440.0f, 0.01f);
    }
}

// A host's patch messages in run(): a file chosen goes to the worker (here
// one that takes the jobs and never runs them, so that only run() counts) and
// a patch:Get is answered on the notify port, without an allocation.
TEST(RunAllocationOfPatches, AFileChosenAndTheChoiceAskedForAllocateNothing) {
    LilvRunner host(lumo::lv2::kMonoUri, 48000.0, 512, LUMO_LV2_BUNDLE, Worker::Lost);
    host.activate();
    const std::vector<uint64_t> set = patchSet(host, lumo::lv2::kScaleFileUri, "/nowhere/19-edo.scl");
    const std::vector<uint64_t> get = patchGet(host);
    const uint32_t control = host.port("control"), notify = host.port("notify");
    const lumo::lv2::PatchUrids urids(host.uridMap());
    size_t told = 0;
    gCounting.store(true, std::memory_order_relaxed);
    for (int round = 0; round < 50; ++round) {
        host.sendEvent(control, reinterpret_cast<const LV2_Atom*>(set.data()));
        host.sendEvent(control, reinterpret_cast<const LV2_Atom*>(get.data()));
        host.run(512);
        LV2_ATOM_SEQUENCE_FOREACH (host.sequence(notify), event)
            told += reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype == urids.set;
    }
    gCounting.store(false, std::memory_order_relaxed);
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GE(told, 50u * 2);  // at least the two paths each time
}

INSTANTIATE_TEST_SUITE_P(Plugins, RunAllocation,
                         ::testing::Values(Case{lumo::lv2::kMonoUri, Worker::None, false},
                                           Case{lumo::lv2::kMonoUri, Worker::Inline, false},
                                           Case{lumo::lv2::kStereoUri, Worker::None, false},
                                           Case{lumo::lv2::kStereoUri, Worker::Inline, false},
                                           Case{lumo::lv2::kMonoUri, Worker::Inline, true},
                                           Case{lumo::lv2::kStereoUri, Worker::None, true},
                                           Case{lumo::lv2::kMonoUri, Worker::None, false, true},
                                           Case{lumo::lv2::kMonoUri, Worker::Inline, false, true},
                                           Case{lumo::lv2::kMonoUri, Worker::None, false, true, 12},
                                           Case{lumo::lv2::kStereoUri, Worker::Inline, true, true}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
