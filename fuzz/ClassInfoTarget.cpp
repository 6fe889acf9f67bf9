// ClassInfo restore through the host calls, on a unit loaded from the built
// bundle, with a state dictionary built from the fuzzer's bytes. A refused
// state must leave every parameter as it was; an accepted one must save again
// and restore into a fresh unit with the same values.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "TunerComponentLookup.h"
#include "TunerParameters.h"
#include "TunerUnitProperties.h"
#include "audiounit/AudioComponent.h"
#include "audiounit/AudioUnit.h"
#include "foundation/Foundation.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr AudioUnitParameterID kParameterCount = kTunerParameterCount;

AudioComponent tunerComponent() {
    static AudioComponent component = [] {
        AudioComponent found = registerAndFindTuner(LUMO_COMPONENT_DIR);
        FUZZ_CHECK(found);
        return found;
    }();
    return component;
}

struct Unit {
    AudioUnit unit = nullptr;
    Unit() { FUZZ_CHECK(AudioComponentInstanceNew(tunerComponent(), &unit) == noErr && unit); }
    ~Unit() { AudioComponentInstanceDispose(unit); }
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    OSStatus restore(const NSObject* state) {
        CFTypeRef ref = state;
        return AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &ref, sizeof ref);
    }
    Ref<NSObject> save() {
        CFTypeRef ref = nullptr;
        UInt32 size = sizeof ref;
        FUZZ_CHECK(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &ref, &size) ==
                   noErr);
        FUZZ_CHECK(ref);
        return Ref<NSObject>::adopt(const_cast<NSObject*>(static_cast<const NSObject*>(ref)));
    }
    void parameters(uint32_t (&bits)[kParameterCount]) {
        for (AudioUnitParameterID id = 0; id < kParameterCount; ++id) {
            AudioUnitParameterValue v = 0;
            FUZZ_CHECK(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &v) == noErr);
            std::memcpy(&bits[id], &v, sizeof v);
        }
    }
};

// The keys a state may carry, and a few it must not.
const char* const kKeys[] = {"version", "type",         "subtype",      "manufacturer", "data", "name",
                             "render-quality", "cpu-load", "element-name", "part",        "x"};

// Decimal text as a text property list gives numbers back: a sign, then up to
// 24 digits.
Ref<NSString> digits(FuzzInput& in) {
    std::string text = in.choose(2) ? "" : "-";
    for (uint32_t n = 1 + in.choose(24); n; --n) text += static_cast<char>('0' + in.choose(10));
    return make<NSString>(text);
}

// A code as the kit saves it (a signed 32-bit number), or as text, or anything.
Ref<NSObject> code(FuzzInput& in, OSType real) {
    switch (in.choose(5)) {
        case 0: return NSNumber::numberWithInt(int32_t(real));
        case 1: return NSNumber::numberWithInt(int64_t(real));
        case 2: return make<NSString>(std::to_string(int32_t(real)));
        case 3: return digits(in);
        default: return nullptr;  // the caller draws any value instead
    }
}

// Big-endian parameter data in the kit's layout, with values and ids drawn
// from the input, or raw bytes.
Ref<NSData> parameterData(FuzzInput& in) {
    std::string bytes;
    auto put = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(v >> shift);
    };
    if (in.choose(4) == 0) bytes = in.bytes(255);
    else {
        put(FourCC("LPRM"));
        put(in.choose(8) ? 1 : in.word());
        const uint32_t count = in.choose(6);
        put(in.choose(8) ? count : in.word());
        for (uint32_t i = 0; i < count; ++i) {
            put(in.choose(4) ? kAudioUnitScope_Global : in.word());
            put(in.choose(4) ? 0 : in.word());
            put(in.choose(4) ? in.choose(kParameterCount) : in.word());
            put(in.word());
        }
    }
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

Ref<NSObject> anyValue(FuzzInput& in, int depth) {
    switch (in.choose(depth < 3 ? 10 : 8)) {
        case 0: return NSNumber::numberWithInt(int64_t(in.wide()));
        case 1: return NSNumber::numberWithInt(int64_t(in.choose(3)) - 1);
        case 2: return NSNumber::numberWithDouble(in.real());
        case 3: return NSNumber::numberWithBool(in.byte() & 1);
        case 4: {
            Ref<NSString> s = NSString::stringWithUTF8String(in.bytes(40).c_str());
            return s ? Ref<NSObject>(s) : Ref<NSObject>(make<NSString>(""));
        }
        case 5: return parameterData(in);
        case 6: {
            const std::string raw = in.bytes(64);
            return NSData::dataWithBytes(raw.data(), raw.size());
        }
        case 7: return digits(in);
        case 8: {
            Ref<NSArray> a = NSArray::array();
            for (uint32_t n = in.choose(4); n; --n) a->addObject(anyValue(in, depth + 1).get());
            return a;
        }
        default: {
            Ref<NSDictionary> d = NSDictionary::dictionary();
            for (uint32_t n = in.choose(4); n; --n)
                d->setObject(anyValue(in, depth + 1).get(), kKeys[in.choose(std::size(kKeys))]);
            return d;
        }
    }
}

Ref<NSDictionary> stateFrom(FuzzInput& in) {
    Ref<NSDictionary> state = NSDictionary::dictionary();
    while (!in.empty()) {
        const uint32_t k = in.choose(std::size(kKeys));
        const std::string key = kKeys[k];
        Ref<NSObject> value;
        if (key == "version" && in.choose(2)) value = NSNumber::numberWithInt(0);
        else if (key == "type") value = code(in, kTunerUnitType);
        else if (key == "subtype") value = code(in, kTunerUnitSubType);
        else if (key == "manufacturer") value = code(in, kTunerUnitManufacturer);
        else if (key == "data" && in.choose(2)) value = parameterData(in);
        if (!value) value = anyValue(in, 0);
        state->setObject(value.get(), key);
    }
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    FuzzInput in(data, size);
    Ref<NSObject> state;
    if (in.choose(8) == 0) state = anyValue(in, 0);  // not always a dictionary
    else state = stateFrom(in);

    Unit unit;
    uint32_t before[kParameterCount], after[kParameterCount];
    unit.parameters(before);
    const OSStatus status = unit.restore(state.get());
    unit.parameters(after);
    if (status != noErr) {
        FUZZ_CHECK(std::memcmp(before, after, sizeof before) == 0);
        return 0;
    }
    // Accepted: it saves again, and the saved state carries the same values.
    Ref<NSObject> saved = unit.save();
    Unit fresh;
    FUZZ_CHECK(fresh.restore(saved.get()) == noErr);
    uint32_t restored[kParameterCount];
    fresh.parameters(restored);
    FUZZ_CHECK(std::memcmp(after, restored, sizeof after) == 0);
    return 0;
}
