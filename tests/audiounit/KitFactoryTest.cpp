// The kit's factory record and its status mapping, with a probe unit built in
// this test (which, like a component, provides the construction lock).
#include "aukit/AUEffectBase.h"
#include "aukit/AUPlugInDispatch.h"
#include "NamedCase.h"
#include <gtest/gtest.h>
#include <stdexcept>

// Drives a plug-in record through its life: the factory makes it, Open builds a ProbeUnit, Lookup
// hands out its entry points and Close destroys it. Open constructs the probe itself, so the tests
// steer it and watch it through globals: two choose where it throws, one counts live probes and
// one records the instance type seen. The failure tests run each kind of exception through both
// throwing places and expect a status and no surviving probe. The lock is a function-local static,
// so it exists by the first call, and it is recursive, so its holder may take it again.
std::recursive_mutex& AUConstructionLock() {
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// Status32 and Status16 are separate cases because a C++ handler matches the thrown type exactly:
// a catch for OSStatus does not take an OSErr.
enum class Throw { Nothing, CAX, OutOfMemory, Status32, Status16, NegativeStatus16, Other };

Throw gThrowInConstructor = Throw::Nothing;
Throw gThrowAfterConstruction = Throw::Nothing;
int gLiveProbes = 0;
ComponentBase::EInstanceType gTypeSeen = ComponentBase::kComponentMgrInstance;

// Callers rule out Nothing first; with it the switch falls through to abort, since the function
// may not return.
[[noreturn]] void raise(Throw t) {
    switch (t) {
    case Throw::CAX: throw CAXException("probe", kAudioUnitErr_InvalidElement);
    case Throw::OutOfMemory: throw std::bad_alloc();
    case Throw::Status32: throw OSStatus(-12345);
    case Throw::Status16: throw OSErr(-7);
    // 0x8000 as a signed 16-bit value is -32768. The table expects that same number as a 32-bit
    // status, not 32768.
    case Throw::NegativeStatus16: throw OSErr(SInt16(0x8000));
    case Throw::Other: throw std::runtime_error("probe");
    case Throw::Nothing: break;
    }
    std::abort();
}

class ProbeUnit : public AUEffectBase {
public:
    // The throw comes before the count goes up, because a constructor that throws never gets its
    // destructor run and the count would stay one too high. Parameter 7 is set for the lookup test
    // to read back.
    explicit ProbeUnit(AudioComponentInstance instance) : AUEffectBase(instance) {
        if (gThrowInConstructor != Throw::Nothing) raise(gThrowInConstructor);
        gTypeSeen = InstanceType();
        ++gLiveProbes;
        SetParameter(7, 0.5f);
    }
    ~ProbeUnit() override { --gLiveProbes; }
    // At this point the probe is complete and counted, so the count returns to 0 only if the
    // failed Open destroys it.
    void PostConstructor() override {
        if (gThrowAfterConstruction != Throw::Nothing) raise(gThrowAfterConstruction);
    }
};

struct MappingCase : lumo::test::NamedCase {
    Throw what;
    OSStatus status;
};

const MappingCase kMappings[] = {
    {"CAXException", Throw::CAX, kAudioUnitErr_InvalidElement},
    {"OutOfMemory", Throw::OutOfMemory, kAudio_MemFullError},
    {"Status32", Throw::Status32, -12345},
    {"Status16", Throw::Status16, -7},
    {"Status16SignExtended", Throw::NegativeStatus16, -32768},
    {"Anything", Throw::Other, kAudio_UnspecifiedError},
};

class FailedOpen : public ::testing::TestWithParam<std::tuple<MappingCase, bool>> {
protected:
    // The switches outlive a test; left set, they would make the next Open in the same process
    // fail.
    void TearDown() override {
        gThrowInConstructor = gThrowAfterConstruction = Throw::Nothing;
    }
};

TEST_P(FailedOpen, MapsTheFailureAndLeavesNoUnitBehind) {
    auto [c, afterConstruction] = GetParam();
    (afterConstruction ? gThrowAfterConstruction : gThrowInConstructor) = c.what;
    AudioComponentPlugInInterface* plugIn = AUBaseFactory<ProbeUnit>::Factory(nullptr);
    ASSERT_NE(plugIn, nullptr);
    // The record is freed by the failed Open itself (LeakSanitizer checks that).
    EXPECT_EQ(plugIn->Open(plugIn, nullptr), c.status);
    EXPECT_EQ(gLiveProbes, 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedOpen,
                         ::testing::Combine(::testing::ValuesIn(kMappings), ::testing::Bool()),
                         [](const auto& info) {
                             // Each mapping runs twice, so the suffix keeps the two test names
                             // apart.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_AfterConstruction" : "_InConstructor");
                         });

TEST(KitFactory, OpenBuildsAnAudioComponentInstanceAndLookupReachesIt) {
    // Set to the other type first, so the check after Open cannot pass on a leftover value.
    gTypeSeen = ComponentBase::kComponentMgrInstance;
    AudioComponentPlugInInterface* plugIn = AUBaseFactory<ProbeUnit>::Factory(nullptr);
    ASSERT_EQ(plugIn->Open(plugIn, nullptr), noErr);
    EXPECT_EQ(gLiveProbes, 1);
    EXPECT_EQ(gTypeSeen, ComponentBase::kAudioComponentInstance);
    {
        std::lock_guard lock(AUConstructionLock());
        // Declared after the lock, so it is destroyed first: the previous type is restored while
        // the lock is still held.
        ComponentBase::NewInstanceTypeScope legacy(ComponentBase::kComponentMgrInstance);
        EXPECT_EQ(ComponentBase::NewInstanceType(), ComponentBase::kComponentMgrInstance);
    }
    EXPECT_EQ(ComponentBase::NewInstanceType(), ComponentBase::kAudioComponentInstance);
    // Lookup returns a generic function pointer that must be cast to the selector's own signature;
    // the record itself goes in as the first argument.
    auto get = reinterpret_cast<AudioUnitGetParameterProc>(plugIn->Lookup(kAudioUnitGetParameterSelect));
    ASSERT_NE(get, nullptr);
    Float32 v = 0;
    EXPECT_EQ(get(plugIn, 7, kAudioUnitScope_Global, 0, &v), noErr);
    EXPECT_EQ(v, 0.5f);
    // The probe never set parameter 8, so asking for it is an error, not a zero.
    EXPECT_EQ(get(plugIn, 8, kAudioUnitScope_Global, 0, &v), kAudioUnitErr_InvalidParameter);
    // Scopes the kit has not come back as a status, not as an exception.
    EXPECT_EQ(get(plugIn, 7, kAudioUnitScope_Part, 0, &v), kAudioUnitErr_InvalidScope);
    EXPECT_EQ(plugIn->Lookup(1234), nullptr);
    EXPECT_EQ(plugIn->Close(plugIn), noErr);
    EXPECT_EQ(gLiveProbes, 0);
}

// The first call has a valid selector but no unit, the second has no parameters at all.
TEST(KitFactory, LegacyDispatchWithoutAUnitIsRefused) {
    ComponentParameters p{};
    p.what = kAudioUnitInitializeSelect;
    EXPECT_EQ(aukit::DispatchComponentCall(&p, nullptr), kAudio_ParamError);
    EXPECT_EQ(aukit::DispatchComponentCall(nullptr, nullptr), kAudio_ParamError);
}

}  // namespace
