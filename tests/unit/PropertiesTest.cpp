// The properties the unit answers: identity, panel and icon, capture link,
// timing, and what it refuses.
#include "HostedUnit.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

// Reads, writes and listens to the tuner unit's properties through the public AudioUnit calls and
// compares statuses, sizes and values. Each test runs for both Entry values, Factory and Legacy,
// given where the suite is instantiated at the end. SetUp fails fatally when the unit did not
// open, so a test body can use unit() at once. The get and set templates offer exactly the size of
// the caller's variable, so its type decides the byte count; a test that needs a wrong size or a
// null pointer calls the C functions directly.
class PropertiesTest : public ::testing::TestWithParam<Entry> {
protected:
    // googletest makes a new fixture for each test, so a HostedUnit is constructed afresh too.
    HostedUnit host{tunerComponent(), GetParam()};
    void SetUp() override { ASSERT_EQ(host.openStatus(), noErr); }
    AudioUnit unit() { return host.unit(); }

    template <class T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, T& out, AudioUnitElement element = 0) {
        // Goes in as the room at `out`; the size that comes back is dropped, so tests that check
        // sizes ask AudioUnitGetPropertyInfo.
        UInt32 size = sizeof out;
        return AudioUnitGetProperty(unit(), id, scope, element, &out, &size);
    }
    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, const T& value, AudioUnitElement element = 0) {
        return AudioUnitSetProperty(unit(), id, scope, element, &value, sizeof value);
    }
};

TEST_P(PropertiesTest, VersionIs2_2_0) {
    UInt32 registered = 0;
    ASSERT_EQ(AudioComponentGetVersion(tunerComponent(), &registered), noErr);
    // Major version in the upper 16 bits, then one byte each for minor and patch: 0x0002, 0x02,
    // 0x00 reads 2.2.0.
    EXPECT_EQ(registered, 0x00020200u);
    if (GetParam() == Entry::Legacy) {
        EXPECT_EQ(GetComponentVersion(unit()), 0x00020200);
    }
}

TEST_P(PropertiesTest, LatencyAndTailAreZeroWithTailSupported) {
    // Starts at -1 so that a read which reports success but writes nothing cannot pass for the
    // expected 0.
    Float64 latency = -1, tail = -1;
    EXPECT_EQ(get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, latency), noErr);
    EXPECT_EQ(get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, tail), noErr);
    EXPECT_EQ(latency, 0.0);
    EXPECT_EQ(tail, 0.0);
}

TEST_P(PropertiesTest, PanelLocationNamesTheBundleAndTheFactoryClass) {
    UInt32 size = 0;
    // Starts true, so the EXPECT_FALSE below also shows that the call wrote the flag.
    Boolean writable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable),
              noErr);
    // Two 8-byte references: the bundle location and one view class name.
    EXPECT_EQ(size, 16u);
    EXPECT_FALSE(writable);
    AudioUnitCocoaViewInfo info{};
    ASSERT_EQ(get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, info), noErr);
    // Fatal, because the next check dereferences the pointer.
    ASSERT_NE(info.mCocoaAUViewBundleLocation, nullptr);
    // Compared as paths, element by element, so a doubled slash in the build path makes no
    // difference.
    EXPECT_EQ(fs::path(info.mCocoaAUViewBundleLocation->path()),
              fs::path(LUMO_COMPONENT_PATH) / "Contents" / "Resources" / "LumoStrobeTunerCocoaUI.bundle");
    ASSERT_NE(info.mCocoaAUViewClass[0], nullptr);
    EXPECT_EQ(info.mCocoaAUViewClass[0]->UTF8String(), "LumoStrobeTunerCocoaUI");
    // GetProperty gives the reader a reference of its own to both values, so both are released
    // here.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
}

TEST_P(PropertiesTest, IconLocationNamesTheIcnsResource) {
    UInt32 size = 0;
    Boolean writable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit(), kAudioUnitProperty_IconLocation, kAudioUnitScope_Global, 0, &size,
                                       &writable),
              noErr);
    // One 8-byte URL reference.
    EXPECT_EQ(size, 8u);
    EXPECT_FALSE(writable);
    CFURLRef url = nullptr;
    ASSERT_EQ(get(kAudioUnitProperty_IconLocation, kAudioUnitScope_Global, url), noErr);
    ASSERT_NE(url, nullptr);
    // The path keeps its own characters, so `icon` stays usable after the URL is released.
    fs::path icon = url->path();
    EXPECT_EQ(icon, fs::path(LUMO_COMPONENT_PATH) / "Contents" / "Resources" / "LumoStrobeTunerAU.icns");
    CFRelease(url);
    // A real icns container with a PNG inside.
    FILE* f = std::fopen(icon.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Room for the 8-byte file header (magic and total length), the 8-byte header of the first
    // entry, and the first 8 bytes of that entry's data.
    unsigned char head[24] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    ASSERT_EQ(n, sizeof head);
    EXPECT_EQ(0, std::memcmp(head, "icns", 4));
    // The length is stored big-endian and counts the whole file, header included: bytes 00 01 02
    // 03 would mean 0x00010203, or 66051.
    UInt32 total = (UInt32(head[4]) << 24) | (UInt32(head[5]) << 16) | (UInt32(head[6]) << 8) | head[7];
    EXPECT_EQ(total, fs::file_size(icon));
    // Offset 16 is where the first entry's data begins, after the two 8-byte headers; a PNG opens
    // with these 8 bytes.
    EXPECT_EQ(0, std::memcmp(head + 16, "\x89PNG\r\n\x1a\n", 8));
}

struct OutsideGlobal {
    AudioUnitPropertyID id;
    AudioUnitScope scope;
};

// TunerUnit answers its own ids in the global scope alone and hands other scopes to the base
// class, so the info call and the read must refuse alike.
TEST_P(PropertiesTest, UnitPropertiesOutsideTheGlobalScopeAreInvalid) {
    const OutsideGlobal cases[] = {{kAudioUnitProperty_CocoaUI, kAudioUnitScope_Output},
                                   {kAudioUnitProperty_CocoaUI, kAudioUnitScope_Input},
                                   {kAudioUnitProperty_IconLocation, kAudioUnitScope_Output},
                                   {kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Input},
                                   {kTunerUnitProperty_CaptureCallback, kAudioUnitScope_Output},
                                   {kTunerUnitProperty_CaptureContext, kAudioUnitScope_Input},
                                   {kTunerUnitProperty_CaptureContext, kAudioUnitScope_Output},
                                   {kTunerUnitProperty_CaptureBlockLength, kAudioUnitScope_Input},
                                   {kTunerUnitProperty_CaptureBlockLength, kAudioUnitScope_Output}};
    for (const OutsideGlobal& c : cases) {
        UInt32 size = 0;
        EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), c.id, c.scope, 0, &size, nullptr), kAudioUnitErr_InvalidProperty)
            << c.id << "/" << c.scope;
        // As large as the biggest of these values, the 16-byte view info, so the refusal cannot
        // come from a lack of room.
        unsigned char buffer[16] = {};
        size = sizeof buffer;
        EXPECT_EQ(AudioUnitGetProperty(unit(), c.id, c.scope, 0, buffer, &size), kAudioUnitErr_InvalidProperty);
    }
}

TEST_P(PropertiesTest, UnknownAndUnofferedPropertiesAreInvalid) {
    const AudioUnitPropertyID ids[] = {kAudioUnitProperty_ParameterStringFromValue,
                                       kAudioUnitProperty_ParameterValueFromString, 5, 9, 1000, 63999, 64003};
    // Asked through both calls, since a property could be refused by one and still answered by the
    // other; the id is printed on failure.
    for (AudioUnitPropertyID id : ids) {
        UInt32 size = 0;
        EXPECT_EQ(AudioUnitGetPropertyInfo(unit(), id, kAudioUnitScope_Global, 0, &size, nullptr),
                  kAudioUnitErr_InvalidProperty)
            << id;
        unsigned char buffer[24] = {};
        size = sizeof buffer;
        EXPECT_EQ(AudioUnitGetProperty(unit(), id, kAudioUnitScope_Global, 0, buffer, &size),
                  kAudioUnitErr_InvalidProperty)
            << id;
    }
}

TEST_P(PropertiesTest, CaptureLinkReadsNoneUntilWrittenAndBackAfter) {
    for (AudioUnitPropertyID id : {kTunerUnitProperty_CaptureCallback, kTunerUnitProperty_CaptureContext}) {
        UInt32 size = 0;
        Boolean writable = false;
        ASSERT_EQ(AudioUnitGetPropertyInfo(unit(), id, kAudioUnitScope_Global, 0, &size, &writable), noErr);
        EXPECT_EQ(size, 8u);
        EXPECT_TRUE(writable);
        // All bits set, so reading 0 proves that the unit wrote an empty link.
        uint64_t value = 0xFFFFFFFFFFFFFFFF;
        ASSERT_EQ(get(id, kAudioUnitScope_Global, value), noErr);
        EXPECT_EQ(value, 0u);
        // Any element of the global scope.
        uint64_t written = 0x1234567890ABCDEF;
        // Written at element 5 and read at element 9: the link is one value per unit and the
        // element is ignored. No render runs in this test, so the made-up number is never called
        // or dereferenced.
        ASSERT_EQ(set(id, kAudioUnitScope_Global, written, 5), noErr);
        ASSERT_EQ(get(id, kAudioUnitScope_Global, value, 9), noErr);
        EXPECT_EQ(value, written);
    }
}

// One write that must fail; with nullData set, a null pointer goes in place of the bytes while
// `size` is still passed.
struct BadLinkWrite {
    const char* name;
    AudioUnitScope scope;
    UInt32 size;
    bool nullData;
};

TEST_P(PropertiesTest, RefusedLinkWritesChangeNothing) {
    // The sizes lie on both sides of the one accepted, 8, so neither a truncated nor an oversized
    // value gets in.
    const BadLinkWrite cases[] = {{"input scope", kAudioUnitScope_Input, 8, false},
                                  {"output scope", kAudioUnitScope_Output, 8, false},
                                  {"4 bytes", kAudioUnitScope_Global, 4, false},
                                  {"7 bytes", kAudioUnitScope_Global, 7, false},
                                  {"9 bytes", kAudioUnitScope_Global, 9, false},
                                  {"16 bytes", kAudioUnitScope_Global, 16, false},
                                  {"no data", kAudioUnitScope_Global, 8, true},
                                  {"zero size", kAudioUnitScope_Global, 0, false}};
    for (AudioUnitPropertyID id : {kTunerUnitProperty_CaptureCallback, kTunerUnitProperty_CaptureContext}) {
        // Differs from the 0xAB filler in every byte, and from zero, so a partial write or a
        // cleared link would show in the read after each case.
        uint64_t before = 0x0102030405060708;
        ASSERT_EQ(set(id, kAudioUnitScope_Global, before), noErr);
        for (const BadLinkWrite& c : cases) {
            // Holds the largest size in the table, 16.
            unsigned char data[16];
            std::memset(data, 0xAB, sizeof data);
            // Only failure is required; the exact status is left open because the cases fail for
            // different reasons.
            EXPECT_NE(AudioUnitSetProperty(unit(), id, c.scope, 0, c.nullData ? nullptr : data, c.size), noErr)
                << c.name;
            uint64_t now = 0;
            ASSERT_EQ(get(id, kAudioUnitScope_Global, now), noErr);
            EXPECT_EQ(now, before) << c.name;
        }
        // Takes the made-up address out again before the next id is tried.
        uint64_t none = 0;
        ASSERT_EQ(set(id, kAudioUnitScope_Global, none), noErr);
    }
}

TEST_P(PropertiesTest, ReadOnlyPropertiesRefuseWrites) {
    const AudioUnitPropertyID ids[] = {kAudioUnitProperty_CocoaUI, kAudioUnitProperty_IconLocation,
                                       kAudioUnitProperty_Latency, kAudioUnitProperty_TailTime,
                                       kAudioUnitProperty_ParameterList, kTunerUnitProperty_CaptureBlockLength};
    unsigned char data[16] = {};
    for (AudioUnitPropertyID id : ids) {
        UInt32 size = 0;
        // The property's own size is used for the write, so the refusal is about writing and not
        // about a wrong length.
        ASSERT_EQ(AudioUnitGetPropertyInfo(unit(), id, kAudioUnitScope_Global, 0, &size, nullptr), noErr);
        // A property that currently reports size 0 is written with 4 bytes, so the call is never
        // an empty write.
        EXPECT_EQ(AudioUnitSetProperty(unit(), id, kAudioUnitScope_Global, 0, data, size ? size : 4),
                  kAudioUnitErr_PropertyNotWritable)
            << id;
    }
}

TEST_P(PropertiesTest, ReadsNeedRoomForTheWholeValue) {
    AudioUnitCocoaViewInfo info{};
    // Half of the 16 bytes needed: the read must fail and leave `info` untouched, not deliver the
    // first pointer alone.
    UInt32 size = 8;
    EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size),
              kAudio_ParamError);
    EXPECT_EQ(info.mCocoaAUViewBundleLocation, nullptr);
    // With a null buffer the call only asks for the size, so 0 going in is no error and 16 comes
    // back.
    size = 0;
    EXPECT_EQ(AudioUnitGetProperty(unit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, nullptr, &size),
              noErr);
    EXPECT_EQ(size, 16u);
}

struct Notice {
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;
};

// refCon is the vector given at registration; it must outlive the listener.
void recordNotice(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    static_cast<std::vector<Notice>*>(refCon)->push_back({id, scope, element});
}

TEST_P(PropertiesTest, ListenersHearOfEverySuccessfulWriteOnly) {
    std::vector<Notice> heard;
    // Both listeners append to one vector, so its length counts the notices of both properties.
    ASSERT_EQ(AudioUnitAddPropertyListener(unit(), kTunerUnitProperty_CaptureContext, recordNotice, &heard), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(unit(), kAudioUnitProperty_SampleRate, recordNotice, &heard), noErr);
    void* context = &heard;
    // The listener is told the element that was written, although the unit stores one context for
    // all elements.
    ASSERT_EQ(set(kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, context, 3), noErr);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, kTunerUnitProperty_CaptureContext);
    EXPECT_EQ(heard[0].element, 3u);
    // Four bytes instead of eight, so the write is refused for its size.
    uint32_t shortValue = 0;
    EXPECT_NE(set(kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, shortValue), noErr);
    // At 5 Hz a capture block would hold less than one frame, which AcceptsSampleRate refuses.
    EXPECT_NE(set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, Float64(5.0)), noErr);
    EXPECT_EQ(heard.size(), 1u);
    ASSERT_EQ(set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, Float64(96000)), noErr);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].scope, kAudioUnitScope_Output);
    // Removal names the same function and the same user data as the registration.
    ASSERT_EQ(AudioUnitRemovePropertyListenerWithUserData(unit(), kTunerUnitProperty_CaptureContext, recordNotice,
                                                          &heard),
              noErr);
    context = nullptr;
    // This write succeeds but is no longer heard, so the count stays at 2.
    ASSERT_EQ(set(kTunerUnitProperty_CaptureContext, kAudioUnitScope_Global, context), noErr);
    EXPECT_EQ(heard.size(), 2u);
}

// The entry's name becomes the suffix of the test name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Entries, PropertiesTest, ::testing::Values(Entry::Factory, Entry::Legacy),
                         [](const auto& info) { return std::string(entryName(info.param)); });

}  // namespace
}  // namespace lumo::test
