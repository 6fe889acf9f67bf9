// Both ways of creating the unit, side by side, and the legacy dispatcher.
#include "CaptureLink.h"
#include "FloatBits.h"
#include "HostedUnit.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace lumo::test {
namespace {

// Runs the same checks on units made through either entry, then tests what belongs to one entry
// alone. The parameterized tests take the entry from GetParam and compare the output with the
// generated input, or build units from several threads. The legacy tests send raw selectors
// through a helper that packs the parameter block. This generator gives steps of 0.01 from -1.0 to
// 0.99, with an offset between channels, so a captured sample can be traced to its frame.
Float32 tone(UInt32 c, UInt64 f) { return Float32((f * 37 + c * 11) % 200) / 100.0f - 1.0f; }

class EntryPointTest : public ::testing::TestWithParam<Entry> {};

TEST_P(EntryPointTest, CreatesAUnitThatPassesAudioAndCaptures) {
    HostedUnit host{tunerComponent(), GetParam()};
    ASSERT_EQ(host.openStatus(), noErr);
    ASSERT_NE(host.unit(), nullptr);
    ASSERT_EQ(host.configure(MakeFloat32Format(44100, 2), tone), noErr);
    BlockRecorder recorder;
    ASSERT_EQ(link(host.unit(), recorder), noErr);
    // These slices add up to 6709 frames. At 44100 a block takes 3207, so two are complete at 6414
    // and 295 frames remain in a third.
    for (UInt32 n : {512u, 100u, 4096u, 1u, 2000u}) {
        ASSERT_EQ(host.render(n), noErr);
        EXPECT_EQ(0, std::memcmp(host.output().data(), host.input().data(), host.input().size()));
    }
    ASSERT_EQ(recorder.blockCount(), 2u);
    // The second block starts at frame 3207 and holds the mean of the channels: (-0.30 + -0.41) /
    // 2 = -0.355. The comparison is on bits, so the expected value has to be computed in Float32
    // too.
    EXPECT_TRUE(sameBits(recorder.block(1)[0], (tone(1, 3207) + tone(0, 3207)) / 2.0f));
}

TEST_P(EntryPointTest, UnitsAreBuiltOneAtATimeFromManyThreads) {
    std::atomic<int> failures{0};  // a lone counter; the joins order the rest
    std::vector<std::thread> threads;
    // t is captured by copy because the loop goes on changing it while the threads run. The
    // references stay valid because the threads are joined before the test returns.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                // An odd sum takes the entry under test, an even one the other. Each thread thus
                // alternates, and neighbouring threads use different entries in the same round,
                // which mixes both ways of building.
                Entry entry = (t + i) % 2 ? GetParam() : (GetParam() == Entry::Factory ? Entry::Legacy : Entry::Factory);
                HostedUnit host{tunerComponent(), entry};
                Float32 pitch = 0;
                // The open status comes first, so the parameter is not read from a unit that
                // failed to open. A nonzero status from the read counts as a failure as well.
                if (host.openStatus() != noErr ||
                    AudioUnitGetParameter(host.unit(), kTunerParam_ReferencePitch, kAudioUnitScope_Global, 0, &pitch) ||
                    pitch != 440.0f)
                    failures.fetch_add(1, std::memory_order_relaxed);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryPointTest, ::testing::Values(Entry::Factory, Entry::Legacy),
                         [](const auto& info) { return std::string(entryName(info.param)); });

// Arguments go into the parameter block in the order given, and paramSize counts bytes, not
// arguments: one argument on a 64-bit system gives 8. The caller must not pass more than the block
// can hold.
ComponentResult legacyCall(ComponentInstance instance, SInt16 what, std::initializer_list<uintptr_t> args) {
    ComponentParameters p{};
    p.what = what;
    size_t i = 0;
    for (uintptr_t a : args) p.params[i++] = a;
    p.paramSize = UInt8(i * sizeof(uintptr_t));
    return CallComponentDispatch(instance, &p);
}

TEST(LegacyEntry, AnswersCanDoVersionAndUnknownSelectors) {
    HostedUnit host{tunerComponent(), Entry::Legacy};
    ASSERT_EQ(host.openStatus(), noErr);
    EXPECT_NE(GetComponentInstanceStorage(host.unit()), nullptr);
    // The can-do selector answers 1 or 0 as its result, so 0 here means no and not success.
    EXPECT_EQ(legacyCall(host.unit(), kComponentCanDoSelect, {uintptr_t(kAudioUnitRenderSelect)}), 1);
    EXPECT_EQ(legacyCall(host.unit(), kComponentCanDoSelect, {uintptr_t(kComponentVersionSelect)}), 1);
    EXPECT_EQ(legacyCall(host.unit(), kComponentCanDoSelect, {uintptr_t(99)}), 0);
    EXPECT_EQ(legacyCall(host.unit(), kComponentVersionSelect, {}), 0x00020200);
    EXPECT_EQ(legacyCall(host.unit(), 99, {}), kAudio_UnimplementedError);
}

TEST(LegacyEntry, CanDoAnswersYesForExactlyTheSelectorsItServes) {
    HostedUnit host{tunerComponent(), Entry::Legacy};
    ASSERT_EQ(host.openStatus(), noErr);
    const std::set<SInt16> served = {
        kComponentOpenSelect, kComponentCloseSelect, kComponentCanDoSelect, kComponentVersionSelect,
        kAudioUnitInitializeSelect, kAudioUnitUninitializeSelect, kAudioUnitGetPropertyInfoSelect,
        kAudioUnitGetPropertySelect, kAudioUnitSetPropertySelect, kAudioUnitGetParameterSelect,
        kAudioUnitSetParameterSelect, kAudioUnitResetSelect, kAudioUnitAddPropertyListenerSelect,
        kAudioUnitRemovePropertyListenerSelect, kAudioUnitRenderSelect, kAudioUnitRemovePropertyListenerWithUserDataSelect};
    // The sweep starts below zero because the Component Manager's own selectors are negative.
    // Going through SInt32 keeps the sign when the value is widened, so -1 arrives with all its
    // upper bits set.
    for (SInt16 s = -8; s <= 24; ++s)
        EXPECT_EQ(legacyCall(host.unit(), kComponentCanDoSelect, {uintptr_t(SInt32(s))}), served.count(s) ? 1 : 0) << s;
}

TEST(FactoryEntry, DisposedInstancesAreNotCalledAgain) {
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(tunerComponent(), &unit), noErr);
    EXPECT_EQ(AudioComponentInstanceGetComponent(unit), tunerComponent());
    ASSERT_EQ(AudioComponentInstanceDispose(unit), noErr);
    EXPECT_EQ(AudioComponentInstanceNew(tunerComponent(), nullptr), kAudio_ParamError);
    // Disposal took the handle by value, so unit still holds the old pointer here. The failed
    // creation must overwrite it with null, which the last check confirms.
    EXPECT_EQ(AudioComponentInstanceNew(nullptr, &unit), kAudio_ParamError);
    EXPECT_EQ(unit, nullptr);
}

}  // namespace
}  // namespace lumo::test
