// The four parameters: defaults, storage without clamping, information records.
#include "FloatBits.h"
#include "HostedUnit.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include <cstring>
#include <bit>
#include <gtest/gtest.h>

namespace lumo::test {
namespace {

// Reads and writes the four parameters through both entries, and checks their published records
// against a table. Each test starts with a fresh unit, so values stored by one can't reach the
// next. Output variables are often filled beforehand with a value the unit should replace or leave
// alone, which shows what it really wrote. The last test needs no unit: it checks the plain
// functions that convert between tuning values and menu items.
class ParametersTest : public ::testing::TestWithParam<Entry> {
protected:
    HostedUnit host{tunerComponent(), GetParam()};
    void SetUp() override { ASSERT_EQ(host.openStatus(), noErr); }

    // For this property the element argument carries the parameter ID. That is how a single
    // property serves all four parameters.
    OSStatus info(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& out) {
        UInt32 size = sizeof out;
        return AudioUnitGetProperty(host.unit(), kAudioUnitProperty_ParameterInfo, scope, id, &out, &size);
    }
};

TEST_P(ParametersTest, NewUnitHoldsTheDefaults) {
    const Float32 expected[] = {440.0f, 0.0f, 0.0f, 0.0f};
    for (AudioUnitParameterID id = 0; id < 4; ++id) {
        // Starts at a value that is no parameter's default, so a call that reports success without
        // writing is caught.
        Float32 v = -1;
        ASSERT_EQ(AudioUnitGetParameter(host.unit(), id, kAudioUnitScope_Global, 0, &v), noErr);
        // Comparing bits tells 0.0 from -0.0, which == would treat as equal.
        EXPECT_TRUE(sameBits(v, expected[id])) << id;
    }
}

TEST_P(ParametersTest, ListIsTheFourIdsInOrder) {
    UInt32 size = 0;
    // Starts as true, so the check below passes only if the unit clears it.
    Boolean writable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(host.unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                       &writable),
              noErr);
    // Four IDs of 4 bytes each. The same size then goes into the next call as the capacity of the
    // array.
    EXPECT_EQ(size, 16u);
    EXPECT_FALSE(writable);
    AudioUnitParameterID ids[4] = {};
    ASSERT_EQ(AudioUnitGetProperty(host.unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size),
              noErr);
    for (UInt32 i = 0; i < 4; ++i) EXPECT_EQ(ids[i], i);
}

struct StoreCase {
    AudioUnitParameterID id;
    Float32 value;
};

TEST_P(ParametersTest, ValuesAreStoredUnclamped) {
    // These values lie outside the published ranges, such as 1000 against a maximum of 499.9, and
    // 11.5 isn't even a whole number. Code that uses a parameter must therefore be ready for any
    // such value.
    const StoreCase cases[] = {{0, 1000.0f}, {0, -5.5f}, {1, 99.0f}, {2, -1.0f}, {3, 11.5f}, {3, -40.0f}};
    for (const StoreCase& c : cases) {
        ASSERT_EQ(AudioUnitSetParameter(host.unit(), c.id, kAudioUnitScope_Global, 0, c.value, 0), noErr);
        Float32 v = 0;
        ASSERT_EQ(AudioUnitGetParameter(host.unit(), c.id, kAudioUnitScope_Global, 0, &v), noErr);
        EXPECT_TRUE(sameBits(v, c.value)) << c.id << " " << c.value;
    }
}

TEST_P(ParametersTest, UnknownIdsAndPlacesAreRefused) {
    Float32 v = 0;
    EXPECT_EQ(AudioUnitGetParameter(host.unit(), 4, kAudioUnitScope_Global, 0, &v), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(AudioUnitSetParameter(host.unit(), 4, kAudioUnitScope_Global, 0, 1.0f, 0),
              kAudioUnitErr_InvalidParameter);
    // A known ID in the wrong scope gets the same error as an unknown ID, but a wrong element in
    // the right scope has an error of its own.
    EXPECT_EQ(AudioUnitGetParameter(host.unit(), 0, kAudioUnitScope_Input, 0, &v), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(AudioUnitGetParameter(host.unit(), 0, kAudioUnitScope_Global, 1, &v), kAudioUnitErr_InvalidElement);
    // The refused write created nothing.
    EXPECT_EQ(AudioUnitGetParameter(host.unit(), 4, kAudioUnitScope_Global, 0, &v), kAudioUnitErr_InvalidParameter);
}

struct InfoRow {
    AudioUnitParameterID id;
    const char* name;
    AudioUnitParameterUnit unit;
    // Kept as bit patterns so that the comparison is exact. 499.9 has no exact Float32 form, and a
    // limit computed another way could differ in its last bit.
    UInt32 minimumBits, maximumBits, defaultBits;
};

const InfoRow kInfoRows[] = {
    {0, "Reference Pitch", kAudioUnitParameterUnit_Hertz, 0x43AE8000 /*349*/, 0x43F9F333 /*499.9*/, 0x43DC0000},
    {1, "Tuning", kAudioUnitParameterUnit_Indexed, 0x00000000, 0x41F80000 /*31*/, 0x00000000},
    {2, "Tonic", kAudioUnitParameterUnit_Indexed, 0x00000000, 0x41300000 /*11*/, 0x00000000},
    {3, "Transpose", kAudioUnitParameterUnit_Indexed, 0xC1300000 /*-11*/, 0x41300000, 0x00000000},
};

TEST_P(ParametersTest, InformationMatchesTheTable) {
    for (const InfoRow& row : kInfoRows) {
        AudioUnitParameterInfo r;
        // The fill marks every byte, so a field the unit leaves alone can be recognized afterwards
        // by 0xEE.
        std::memset(&r, 0xEE, sizeof r);
        ASSERT_EQ(info(kAudioUnitScope_Global, row.id, r), noErr) << row.id;
        EXPECT_EQ(r.flags, 0xC8000000u);
        EXPECT_STREQ(r.name, row.name);
        // The name comes both as a C string and as a string object. This check has to stop the
        // test on null because the next line dereferences the pointer.
        ASSERT_NE(r.cfNameString, nullptr);
        EXPECT_EQ(r.cfNameString->UTF8String(), row.name);
        EXPECT_EQ(r.unit, row.unit);
        EXPECT_EQ(std::bit_cast<UInt32>(r.minValue), row.minimumBits);
        EXPECT_EQ(std::bit_cast<UInt32>(r.maxValue), row.maximumBits);
        EXPECT_EQ(std::bit_cast<UInt32>(r.defaultValue), row.defaultBits);
        // Unit name and clump are not written.
        EXPECT_EQ(r.clumpID, 0xEEEEEEEEu);
    }
}

struct RefusedInfo {
    AudioUnitScope scope;
    AudioUnitParameterID id;
};

TEST_P(ParametersTest, InformationRefusalsStillSetTheFlags) {
    // The first two rows have unknown IDs, one just past the end and one at the largest value; the
    // other two have valid IDs in the wrong scope.
    const RefusedInfo cases[] = {{kAudioUnitScope_Global, 4},
                                 {kAudioUnitScope_Global, 0xFFFFFFFF},
                                 {kAudioUnitScope_Input, 0},
                                 {kAudioUnitScope_Output, 3}};
    for (const RefusedInfo& c : cases) {
        AudioUnitParameterInfo r{};
        // An arbitrary pattern, to show that the flags are replaced and not merged with what was
        // there.
        r.flags = 0x12345678;
        EXPECT_EQ(info(c.scope, c.id, r), kAudioUnitErr_InvalidParameter) << c.scope << "/" << c.id;
        // A successful request adds 0x08000000 to this value. As the flags are written even on
        // refusal, a caller must go by the status and not by them.
        EXPECT_EQ(r.flags, 0xC0000000u);
        EXPECT_EQ(r.cfNameString, nullptr);
    }
}

TEST_P(ParametersTest, NoValueStringsForAnyParameter) {
    // The range includes 4, which is no parameter. It gets the same answer as the others, because
    // the property as a whole is refused, not the single ID.
    for (AudioUnitParameterID id = 0; id < 5; ++id) {
        UInt32 size = 0;
        EXPECT_EQ(AudioUnitGetPropertyInfo(host.unit(), kAudioUnitProperty_ParameterValueStrings,
                                           kAudioUnitScope_Global, id, &size, nullptr),
                  kAudioUnitErr_InvalidProperty);
        CFArrayRef strings = nullptr;
        size = sizeof strings;
        EXPECT_EQ(AudioUnitGetProperty(host.unit(), kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                                       id, &strings, &size),
                  kAudioUnitErr_InvalidProperty);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, ParametersTest, ::testing::Values(Entry::Factory, Entry::Legacy),
                         [](const auto& info) { return std::string(entryName(info.param)); });

}  // namespace
}  // namespace lumo::test

// The tuning menu's layout as the panel and the hosts read it. The divider
// selects equal temperament, as item 0 does.
struct MenuItemCase {
    SInt32 item;
    SInt32 tuning;
};
TEST(TuningMenu, ItemsAndTuningValuesMapBothWays) {
    // From item 2 on the tuning is the item less one, as the divider takes up a place: item 32
    // gives 31. A negative item falls back to 0.
    for (const MenuItemCase c : {MenuItemCase{0, 0}, MenuItemCase{kTuningMenuDividerItem, 0}, MenuItemCase{2, 1},
                                 MenuItemCase{3, 2}, MenuItemCase{32, 31}, MenuItemCase{-4, 0}})
        EXPECT_EQ(TunerTuningOfMenuItem(c.item), c.tuning) << c.item;
    // The way back adds one for the divider, so tuning 2 gives item 3, and negative tunings give
    // item 0. INT32_MAX stays as it is, since adding one would overflow. The divider is never
    // returned, so going from it to a tuning and back ends at item 0.
    for (const MenuItemCase c : {MenuItemCase{0, 0}, MenuItemCase{2, 1}, MenuItemCase{3, 2}, MenuItemCase{32, 31},
                                 MenuItemCase{0, -3}, MenuItemCase{INT32_MAX, INT32_MAX}})
        EXPECT_EQ(TunerMenuItemOfTuning(c.tuning), c.item) << c.tuning;
    // Here the first field is the number of items in the menu and the second the number of
    // temperaments. Two items don't count, so 5 gives 3, and shorter menus give 0 instead of a
    // negative number.
    for (const MenuItemCase c : {MenuItemCase{0, 0}, MenuItemCase{1, 0}, MenuItemCase{2, 0}, MenuItemCase{5, 3}})
        EXPECT_EQ(TunerTemperamentCountOfMenu(c.item), c.tuning) << c.item;
}
