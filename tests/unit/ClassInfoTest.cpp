// Saving and restoring the unit's state through ClassInfo: the dictionary,
// the round trip, and restores that must change nothing.
#include "audiounit/AUListener.h"
#include "aukit/ParameterData.h"
#include "FloatBits.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "HostedUnit.h"
#include "NamedCase.h"
#include "TunerComponent.h"
#include "TunerUnitProperties.h"
#include "UnitProperties.h"
#include <cmath>
#include <gtest/gtest.h>

namespace lumo::test {
namespace {

// Takes a unit's state out as a dictionary, puts it back, and checks the four global parameters
// with an exact comparison. The usual path is to set kSaved, save, move the parameters to
// kCurrent, restore, and read the values to learn whether the restore took effect. A refused
// restore must leave both kCurrent and the name in place, which RefusedRestore checks with a table
// of damaged dictionaries. Moving the parameters between save and restore is essential: without
// it, a restore that did nothing would look like one that worked.
Ref<NSDictionary> save(AudioUnit unit) { return saveClassInfo(unit); }
OSStatus restore(AudioUnit unit, const NSObject* state) { return restoreClassInfo(unit, state); }

// A failed ASSERT returns from this helper only, so the calling test records the failure and still
// runs on. The array reference fixes the length at four, one value for each id from 0 to 3.
void setAll(AudioUnit unit, const Float32 (&values)[4]) {
    for (UInt32 id = 0; id < 4; ++id) ASSERT_EQ(AudioUnitSetParameter(unit, id, kAudioUnitScope_Global, 0, values[id], 0), noErr);
}

void expectAll(AudioUnit unit, const Float32 (&values)[4]) {
    for (UInt32 id = 0; id < 4; ++id) {
        Float32 v = 0;
        ASSERT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &v), noErr);
        EXPECT_TRUE(sameBits(v, values[id])) << "parameter " << id << " is " << v;
    }
}

const Float32 kSaved[4] = {415.3f, 3.0f, 7.0f, -5.0f};
const Float32 kCurrent[4] = {442.0f, 1.0f, 2.0f, 4.0f};

class ClassInfoTest : public ::testing::TestWithParam<Entry> {
protected:
    // GoogleTest builds a new fixture for each test, so no parameter or name carries over from one
    // test to the next. A fatal failure in SetUp keeps the test body from running.
    HostedUnit host{tunerComponent(), GetParam()};
    void SetUp() override { ASSERT_EQ(host.openStatus(), noErr); }
};

TEST_P(ClassInfoTest, SavedDictionaryCarriesIdentityAndEveryParameter) {
    setAll(host.unit(), kSaved);
    Ref<NSDictionary> state = save(host.unit());
    ASSERT_TRUE(state);
    EXPECT_EQ(numberForKey(state.get(), "version")->longLongValue(), 0);
    // The codes are compared as signed 32-bit numbers widened to 64 bits, so a code with its top
    // bit set would be expected as a negative number.
    EXPECT_EQ(numberForKey(state.get(), "type")->longLongValue(), int32_t(kTunerUnitType));
    EXPECT_EQ(numberForKey(state.get(), "subtype")->longLongValue(), int32_t(kTunerUnitSubType));
    EXPECT_EQ(numberForKey(state.get(), "manufacturer")->longLongValue(), int32_t(kTunerUnitManufacturer));
    ASSERT_NE(stringForKey(state.get(), "name"), nullptr);
    EXPECT_EQ(stringForKey(state.get(), "name")->UTF8String(), "Untitled");
    // A saved state must not hold this key, because a restore refuses a dictionary that has it;
    // see PartEntry in kRefusals.
    EXPECT_EQ(state->objectForKey("part"), nullptr);
    NSData* data = dataForKey(state.get(), "data");
    ASSERT_NE(data, nullptr);
    std::vector<aukit::SavedParameter> saved;
    ASSERT_TRUE(aukit::DecodeParameterData(static_cast<const uint8_t*>(data->bytes()), data->length(), saved));
    ASSERT_EQ(saved.size(), 4u);
    // The index doubles as the expected id, so the records must come in ascending id order and not
    // merely be present.
    for (UInt32 id = 0; id < 4; ++id) {
        EXPECT_EQ(saved[id].scope, kAudioUnitScope_Global);
        EXPECT_EQ(saved[id].element, 0u);
        EXPECT_EQ(saved[id].id, id);
        EXPECT_TRUE(sameBits(saved[id].value, kSaved[id]));
    }
}

TEST_P(ClassInfoTest, RoundTripRestoresEveryValue) {
    setAll(host.unit(), kSaved);
    Ref<NSDictionary> state = save(host.unit());
    setAll(host.unit(), kCurrent);
    ASSERT_EQ(restore(host.unit(), state.get()), noErr);
    expectAll(host.unit(), kSaved);
    // Into another instance, through the other entry point, after a trip through text.
    Ref<NSObject> reread = PropertyList::parse(PropertyList::write(state.get()));
    ASSERT_TRUE(reread);
    // Picks the entry point that the fixture did not use, so a state saved by a Factory unit is
    // restored into a Legacy one and the reverse.
    HostedUnit other{tunerComponent(), GetParam() == Entry::Factory ? Entry::Legacy : Entry::Factory};
    ASSERT_EQ(restore(other.unit(), reread.get()), noErr);
    expectAll(other.unit(), kSaved);
}

TEST_P(ClassInfoTest, RestoredNameIsSavedAgain) {
    Ref<NSDictionary> state = save(host.unit());
    state->setObject(make<NSString>("Open strings").get(), "name");
    ASSERT_EQ(restore(host.unit(), state.get()), noErr);
    // Reads the name from a second save, not from the edited dictionary, so it can only match if
    // the unit kept it. The temporary dictionary lives until the end of the full expression, which
    // keeps the string usable here.
    EXPECT_EQ(stringForKey(save(host.unit()).get(), "name")->UTF8String(), "Open strings");
}

// Listener callback: userData is the vector handed to AUListenerCreate, and the pairs of id and
// value are appended in order of arrival.
void recordValue(void* userData, void*, const AudioUnitParameter* p, AudioUnitParameterValue value) {
    (*static_cast<std::vector<std::pair<UInt32, Float32>>*>(userData)).push_back({p->mParameterID, value});
}

TEST_P(ClassInfoTest, RestoreTellsTheParameterListeners) {
    setAll(host.unit(), kSaved);
    Ref<NSDictionary> state = save(host.unit());
    setAll(host.unit(), kCurrent);
    std::vector<std::pair<UInt32, Float32>> heard;
    AUParameterListenerRef listener = nullptr;
    ASSERT_EQ(AUListenerCreate(recordValue, &heard, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.0f, &listener),
              noErr);
    // Registration comes after both setAll calls, so the test listens for the changes made by the
    // restore alone.
    for (UInt32 id = 0; id < 4; ++id) {
        AudioUnitParameter p{host.unit(), id, kAudioUnitScope_Global, 0};
        ASSERT_EQ(AUListenerAddParameter(listener, nullptr, &p), noErr);
    }
    ASSERT_EQ(restore(host.unit(), state.get()), noErr);
    // Notifications are delivered through this thread's run loop, so it has to run before heard is
    // examined.
    NSRunLoop::currentRunLoop()->runUntilIdle();
    // One notification per parameter is expected. The loop below accepts them in any order, since
    // each value is looked up by its own id.
    ASSERT_EQ(heard.size(), 4u);
    for (auto [id, value] : heard) EXPECT_TRUE(sameBits(value, kSaved[id])) << id;
    // The listener holds a pointer to heard, so it is disposed of while that vector still exists.
    ASSERT_EQ(AUListenerDispose(listener), noErr);
}

// ---- refused restores ----

Ref<NSData> encoded(std::vector<aukit::SavedParameter> parameters) {
    auto bytes = aukit::EncodeParameterData(parameters);
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

// Builds the same four records that a save of kSaved decodes to. A case that then spoils one field
// therefore differs from an acceptable state in that field alone.
std::vector<aukit::SavedParameter> fourSaved() {
    std::vector<aukit::SavedParameter> p;
    for (UInt32 id = 0; id < 4; ++id) p.push_back({kAudioUnitScope_Global, 0, id, kSaved[id]});
    return p;
}

struct Refusal : NamedCase {
    // A plain function pointer, so the lambdas in the table cannot capture anything; each works
    // only on the dictionary it is given.
    void (*damage)(NSDictionary& state);
};

// Each case changes a single key of a state that would otherwise be accepted, so the refusal has
// one cause. VersionHalf guards against truncation: 0.5 cut to an integer would be 0, the accepted
// version.
const Refusal kRefusals[] = {
    {"Version1", [](NSDictionary& s) { s.setObject(NSNumber::numberWithInt(1).get(), "version"); }},
    {"VersionMinus1", [](NSDictionary& s) { s.setObject(NSNumber::numberWithInt(-1).get(), "version"); }},
    {"VersionHalf", [](NSDictionary& s) { s.setObject(NSNumber::numberWithDouble(0.5).get(), "version"); }},
    {"VersionText", [](NSDictionary& s) { s.setObject(make<NSString>("zero").get(), "version"); }},
    {"VersionMissing", [](NSDictionary& s) { s.removeObjectForKey("version"); }},
    {"OtherSubtype", [](NSDictionary& s) { s.setObject(NSNumber::numberWithInt(int32_t(FourCC("Strc"))).get(), "subtype"); }},
    {"SubtypeMissing", [](NSDictionary& s) { s.removeObjectForKey("subtype"); }},
    {"OtherManufacturer", [](NSDictionary& s) { s.setObject(NSNumber::numberWithInt(int32_t(FourCC("appl"))).get(), "manufacturer"); }},
    {"ManufacturerMissing", [](NSDictionary& s) { s.removeObjectForKey("manufacturer"); }},
    {"OtherType", [](NSDictionary& s) { s.setObject(NSNumber::numberWithInt(int32_t(FourCC("aumu"))).get(), "type"); }},
    {"PartEntry", [](NSDictionary& s) { s.setObject(NSDictionary::dictionary().get(), "part"); }},
    {"DataMissing", [](NSDictionary& s) { s.removeObjectForKey("data"); }},
    {"DataNotData", [](NSDictionary& s) { s.setObject(make<NSString>("<00>").get(), "data"); }},
    {"DataTruncated", [](NSDictionary& s) {
         // Only the length shrinks, by three bytes. That is less than one Float32, so the data
         // cannot end on a whole record.
         auto bytes = aukit::EncodeParameterData(fourSaved());
         s.setObject(NSData::dataWithBytes(bytes.data(), bytes.size() - 3).get(), "data");
     }},
    {"DataEmpty", [](NSDictionary& s) { s.setObject(NSData::dataWithBytes(nullptr, 0).get(), "data"); }},
    {"DataUnknownId", [](NSDictionary& s) {
         // The unknown id 9 follows four good records. A restore that applied records as it read
         // them would already have changed all four parameters before meeting it.
         auto p = fourSaved();
         p.push_back({kAudioUnitScope_Global, 0, 9, 1.0f});
         s.setObject(encoded(p).get(), "data");
     }},
    {"DataOtherElement", [](NSDictionary& s) {
         auto p = fourSaved();
         p[2].element = 1;
         s.setObject(encoded(p).get(), "data");
     }},
    {"DataInputScope", [](NSDictionary& s) {
         auto p = fourSaved();
         p[1].scope = kAudioUnitScope_Input;
         s.setObject(encoded(p).get(), "data");
     }},
    {"DataPartScope", [](NSDictionary& s) {
         // The last record is the bad one, so the three good ones before it must not be applied
         // either.
         auto p = fourSaved();
         p[3].scope = kAudioUnitScope_Part;
         s.setObject(encoded(p).get(), "data");
     }},
    {"DataNaN", [](NSDictionary& s) {
         // NaN compares false with every limit, so a range check that only asks whether the value
         // is too low or too high would let it through.
         auto p = fourSaved();
         p[3].value = std::nanf("");
         s.setObject(encoded(p).get(), "data");
     }},
    {"DataDuplicate", [](NSDictionary& s) {
         // The repeated record agrees with the first in every field, yet it is still refused: an
         // id may appear only once, even without a conflict.
         auto p = fourSaved();
         p.push_back(p[0]);
         s.setObject(encoded(p).get(), "data");
     }},
    {"NameNotText", [](NSDictionary& s) { s.setObject(NSNumber::numberWithInt(7).get(), "name"); }},
    {"RenderQualityTooHigh", [](NSDictionary& s) { s.setObject(NSNumber::numberWithInt(200).get(), "render-quality"); }},
    {"CpuLoadAboveOne", [](NSDictionary& s) { s.setObject(NSNumber::numberWithDouble(2.0).get(), "cpu-load"); }},
    {"CpuLoadNotANumber", [](NSDictionary& s) { s.setObject(make<NSString>("hello").get(), "cpu-load"); }},
    {"ElementNameNotDictionary", [](NSDictionary& s) { s.setObject(make<NSString>("x").get(), "element-name"); }},
};

class RefusedRestore : public ::testing::TestWithParam<std::tuple<Refusal, Entry>> {};

// The damaged state still carries kSaved while the unit holds kCurrent, so even a partial restore
// would be seen in expectAll. The final save shows that the name was not touched.
TEST_P(RefusedRestore, AnswersAnErrorAndChangesNothing) {
    auto [refusal, entry] = GetParam();
    HostedUnit host{tunerComponent(), entry};
    setAll(host.unit(), kSaved);
    Ref<NSDictionary> state = save(host.unit());
    refusal.damage(*state);
    setAll(host.unit(), kCurrent);
    EXPECT_EQ(restore(host.unit(), state.get()), kAudioUnitErr_InvalidPropertyValue);
    expectAll(host.unit(), kCurrent);
    EXPECT_EQ(stringForKey(save(host.unit()).get(), "name")->UTF8String(), "Untitled");
}

INSTANTIATE_TEST_SUITE_P(Damages, RefusedRestore,
                         ::testing::Combine(::testing::ValuesIn(kRefusals),
                                            ::testing::Values(Entry::Factory, Entry::Legacy)),
                         [](const auto& info) {
                             // GoogleTest needs unique test names made of letters, digits and
                             // underscores, so a new Refusal needs a name of that kind that no
                             // other case uses.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    entryName(std::get<1>(info.param));
                         });

// A text property list keeps numbers as strings: decimal text stands for them.
TEST_P(ClassInfoTest, NumbersMayComeAsDecimalText) {
    struct Case {
        std::string version;
        OSStatus status;
    };
    // An optional minus sign followed by digits is read as an integer, so "-0" and "00" both mean
    // version 0, while a plus sign, spaces and hex are refused. 9223372036854775808 is 2^63, one
    // more than a signed 64-bit integer holds. 18446744073709551616 is 2^64, which would wrap
    // around to 0 in 64-bit arithmetic and pass as a good version.
    const Case cases[] = {{"0", noErr},
                          {"-0", noErr},
                          {"00", noErr},
                          {"1", kAudioUnitErr_InvalidPropertyValue},
                          {"+0", kAudioUnitErr_InvalidPropertyValue},
                          {" 0", kAudioUnitErr_InvalidPropertyValue},
                          {"0 ", kAudioUnitErr_InvalidPropertyValue},
                          {"", kAudioUnitErr_InvalidPropertyValue},
                          {"-", kAudioUnitErr_InvalidPropertyValue},
                          {"0x0", kAudioUnitErr_InvalidPropertyValue},
                          {"9223372036854775808", kAudioUnitErr_InvalidPropertyValue},
                          {"18446744073709551616", kAudioUnitErr_InvalidPropertyValue}};
    setAll(host.unit(), kSaved);
    Ref<NSDictionary> state = save(host.unit());
    state->setObject(make<NSString>(std::to_string(int32_t(kTunerUnitSubType))).get(), "subtype");
    // Written from the unsigned value, while the subtype above is written from the signed one. The
    // two forms differ only for a code whose top bit is set.
    state->setObject(make<NSString>(std::to_string(UInt32(kTunerUnitManufacturer))).get(), "manufacturer");
    for (const Case& c : cases) {
        // An accepted case leaves kSaved behind, so each round has to start from kCurrent again
        // for the check after the restore to mean anything.
        setAll(host.unit(), kCurrent);
        state->setObject(make<NSString>(c.version).get(), "version");
        EXPECT_EQ(restore(host.unit(), state.get()), c.status) << "version \"" << c.version << '"';
        expectAll(host.unit(), c.status == noErr ? kSaved : kCurrent);
    }
}

TEST_P(ClassInfoTest, StatesThatAreNotDictionariesAreRefused) {
    setAll(host.unit(), kCurrent);
    // An array is a valid property list object but has no keys to read; it gets the same error as
    // a null state.
    EXPECT_EQ(restore(host.unit(), NSArray::array().get()), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(restore(host.unit(), nullptr), kAudioUnitErr_InvalidPropertyValue);
    expectAll(host.unit(), kCurrent);
}

INSTANTIATE_TEST_SUITE_P(Entries, ClassInfoTest, ::testing::Values(Entry::Factory, Entry::Legacy),
                         [](const auto& info) { return std::string(entryName(info.param)); });

}  // namespace
}  // namespace lumo::test
