// Parameter values a host may send that no control would: NaN, infinities,
// huge and tiny numbers, through the host calls. Finite values are stored as
// they come, however far outside the advised range; values that are not
// numbers are refused where they arrive, so that whatever the unit holds it
// can save and restore (a saved state is restored all or nothing, and one
// unrestorable value would lose every setting with the host's project).
#include "audiounit/AUListener.h"
#include "NamedCase.h"
#include "StressHost.h"
#include "UnitProperties.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace lumo::stress {
namespace {

using Limits = std::numeric_limits<Float32>;

struct ValueCase : lumo::test::NamedCase {
    Float32 value;
    bool stored;
};

const ValueCase kValueCases[] = {
    {"Huge", 1.0e38f, true},
    {"LargestFloat", Limits::max(), true},
    {"MinusLargestFloat", -Limits::max(), true},
    {"Denormal", Limits::denorm_min(), true},
    {"MinusZero", -0.0f, true},
    {"FarBelowTheRange", -1.0e9f, true},
    {"QuietNaN", Limits::quiet_NaN(), false},
    {"NegativeNaN", std::bit_cast<Float32>(0xFFC00001u), false},
    {"Infinity", Limits::infinity(), false},
    {"MinusInfinity", -Limits::infinity(), false},
};

const AudioUnitParameterID kParameters[] = {kTunerParam_ReferencePitch, kTunerParam_Tuning, kTunerParam_Tonic,
                                            kTunerParam_Transpose};

UInt32 bits(AudioUnit unit, AudioUnitParameterID id) {
    AudioUnitParameterValue v = 0;
    EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &v), noErr);
    return std::bit_cast<UInt32>(v);
}


class ParameterValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ParameterValues, SetParameterStoresNumbersAndRefusesTheRest) {
    const ValueCase& c = GetParam();
    test::HostedUnit hosted(tunerComponent(), test::Entry::Factory);
    for (AudioUnitParameterID id : kParameters) {
        const UInt32 before = bits(hosted.unit(), id);
        const OSStatus status = AudioUnitSetParameter(hosted.unit(), id, kAudioUnitScope_Global, 0, c.value, 0);
        if (c.stored) {
            EXPECT_EQ(status, noErr) << "parameter " << id;
            EXPECT_EQ(bits(hosted.unit(), id), std::bit_cast<UInt32>(c.value)) << "parameter " << id;
        } else {
            EXPECT_NE(status, noErr) << "parameter " << id;
            EXPECT_EQ(bits(hosted.unit(), id), before) << "parameter " << id;
        }
    }
}

TEST_P(ParameterValues, WhateverTheUnitHoldsSavesAndRestores) {
    const ValueCase& c = GetParam();
    test::HostedUnit hosted(tunerComponent(), test::Entry::Factory);
    for (AudioUnitParameterID id : kParameters)
        (void)AudioUnitSetParameter(hosted.unit(), id, kAudioUnitScope_Global, 0, c.value, 0);
    Ref<NSObject> state = test::saveClassInfo(hosted.unit());
    ASSERT_TRUE(state);
    test::HostedUnit fresh(tunerComponent(), test::Entry::Factory);
    ASSERT_EQ(test::restoreClassInfo(fresh.unit(), state.get()), noErr);
    for (AudioUnitParameterID id : kParameters)
        EXPECT_EQ(bits(fresh.unit(), id), bits(hosted.unit(), id)) << "parameter " << id;
}

// Through AUParameterSet, as a panel or an automation lane sends it: a
// listener hears of every stored value and of nothing that was refused.
TEST_P(ParameterValues, ListenersHearOnlyOfStoredValues) {
    const ValueCase& c = GetParam();
    test::HostedUnit hosted(tunerComponent(), test::Entry::Factory);
    struct Heard {
        int count = 0;
        UInt32 lastBits = 0;
    } heard;
    AUParameterListenerRef listener = nullptr;
    ASSERT_EQ(AUListenerCreate(
                  [](void* user, void*, const AudioUnitParameter*, AudioUnitParameterValue v) {
                      auto* h = static_cast<Heard*>(user);
                      ++h->count;
                      h->lastBits = std::bit_cast<UInt32>(v);
                  },
                  &heard, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.0f, &listener),
              noErr);
    const AudioUnitParameter parameter{hosted.unit(), kTunerParam_ReferencePitch, kAudioUnitScope_Global, 0};
    ASSERT_EQ(AUListenerAddParameter(listener, nullptr, &parameter), noErr);
    const OSStatus status = AUParameterSet(nullptr, nullptr, &parameter, c.value, 0);
    NSRunLoop::currentRunLoop()->runUntilIdle();
    if (c.stored) {
        EXPECT_EQ(status, noErr);
        EXPECT_EQ(heard.count, 1);
        EXPECT_EQ(heard.lastBits, std::bit_cast<UInt32>(c.value));
    } else {
        EXPECT_NE(status, noErr);
        EXPECT_EQ(heard.count, 0);
    }
    EXPECT_EQ(AUListenerDispose(listener), noErr);
}

INSTANTIATE_TEST_SUITE_P(Values, ParameterValues, ::testing::ValuesIn(kValueCases), lumo::test::CaseName());

}  // namespace
}  // namespace lumo::stress
