// AUBase: the ClassInfo state, saved as a dictionary and restored all or nothing.
#include "aukit/AUBase.h"
#include "aukit/ParameterData.h"
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Numbers may come back from a text property list as strings.
bool integerValue(const NSObject* o, int64_t& out) {
    if (auto* n = as<NSNumber>(o)) {
        // On failure out may be left unset, so callers must test the result first.
        if (n->kind() == NSNumber::Kind::Integer) { out = n->longLongValue(); return true; }
        if (n->kind() == NSNumber::Kind::Real) {
            double d = n->doubleValue();
            // Only whole numbers pass: 3.0 becomes 3 and 3.5 is refused. The 9.0e15 bound stays
            // just under 2^53, where a double still holds every integer exactly, and keeps the
            // cast within int64 range.
            if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return false;
            out = int64_t(d);
            return true;
        }
        return false;
    }
    if (auto* s = as<NSString>(o)) {
        // Digits after an optional '-', nothing else; from_chars refuses what int64 cannot hold.
        const std::string_view t = s->view();
        int64_t v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
        out = v;
        return true;
    }
    return false;
}

bool realValue(const NSObject* o, double& out) {
    // out is assigned even when the number is not finite, so it has no meaning after false.
    if (auto* n = as<NSNumber>(o)) { out = n->doubleValue(); return std::isfinite(out); }
    if (auto* s = as<NSString>(o)) {
        // The whole string is the number: "hello" is not 0.
        const std::string_view t = s->view();
        // from_chars also reads texts such as "inf" and "nan", which is why the result must still
        // be tested for being finite.
        const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
        return r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty() && std::isfinite(out);
    }
    return false;
}

// A code saved as a signed 32-bit number, as the platform saves it.
bool sameCode(const NSObject* o, OSType code) {
    int64_t v;
    if (!integerValue(o, v)) return false;
    // Both readings of a code with its top bit set are accepted: 0x80000001 matches -2147483647
    // and 2147483649. Comparing in 64 bits keeps other numbers from wrapping round to a match.
    return v == int64_t(int32_t(code)) || v == int64_t(code);
}

}  // namespace

// Collects every parameter of all three scopes into one binary block and stores it beside the
// component codes and settings. The caller receives the only reference to the new dictionary and
// must release it.
OSStatus AUBase::SaveState(CFDictionaryRef* outState) {
    AudioComponentDescription desc = GetComponentDescription();
    std::vector<aukit::SavedParameter> saved;
    // Scopes, elements and ascending ids give a fixed order, so equal values always encode to the
    // same block.
    for (AudioUnitScope s : {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        AUScope& scope = GetScope(s);
        for (UInt32 e = 0; e < scope.GetNumberOfElements(); ++e) {
            AUElement* element = scope.GetElement(e);
            for (AudioUnitParameterID id : element->ParameterIDs())
                saved.push_back({s, e, id, element->GetParameter(id)});
        }
    }
    std::vector<uint8_t> data = aukit::EncodeParameterData(saved);
    auto state = NSDictionary::dictionary();
    state->setObject(NSNumber::numberWithInt(0).get(), "version");
    // The cast makes codes from 0x80000000 upwards negative, a form sameCode accepts when the
    // state comes back.
    state->setObject(NSNumber::numberWithInt(int32_t(desc.componentType)).get(), "type");
    state->setObject(NSNumber::numberWithInt(int32_t(desc.componentSubType)).get(), "subtype");
    state->setObject(NSNumber::numberWithInt(int32_t(desc.componentManufacturer)).get(), "manufacturer");
    state->setObject(NSData::dataWithBytes(data.data(), data.size()).get(), "data");
    Ref<NSString> name = make<NSString>(mPresetName.empty() ? std::string("Untitled") : mPresetName);
    state->setObject(name.get(), "name");
    state->setObject(NSNumber::numberWithInt(mRenderQuality).get(), "render-quality");
    if (mCPULoad != 0) state->setObject(NSNumber::numberWithFloat(mCPULoad).get(), "cpu-load");
    *outState = state.leak();
    return noErr;
}

// Everything is checked before anything is applied, so a refused state leaves
// the unit exactly as it was.
OSStatus AUBase::RestoreState(CFTypeRef stateObject) {
    auto* state = as<NSDictionary>(stateObject);
    if (!state) return kAudioUnitErr_InvalidPropertyValue;
    AudioComponentDescription desc = GetComponentDescription();
    int64_t version;
    if (!state->objectForKey("version") || !integerValue(state->objectForKey("version"), version) || version != 0)
        return kAudioUnitErr_InvalidPropertyValue;
    // Subtype and manufacturer must match, so a state saved by another unit is refused. The type
    // is compared only when the entry exists.
    if (!sameCode(state->objectForKey("subtype"), desc.componentSubType) ||
        !sameCode(state->objectForKey("manufacturer"), desc.componentManufacturer))
        return kAudioUnitErr_InvalidPropertyValue;
    if (NSObject* type = state->objectForKey("type"); type && !sameCode(type, desc.componentType))
        return kAudioUnitErr_InvalidPropertyValue;
    // Part-scope state belongs to multitimbral instruments; an effect has none.
    if (state->objectForKey("part")) return kAudioUnitErr_InvalidPropertyValue;

    NSData* data = dataForKey(state, "data");
    if (!data) return kAudioUnitErr_InvalidPropertyValue;
    std::vector<aukit::SavedParameter> saved;
    if (!aukit::DecodeParameterData(static_cast<const uint8_t*>(data->bytes()), data->length(), saved))
        return kAudioUnitErr_InvalidPropertyValue;
    for (auto& p : saved) {
        // Tested before GetScope, which would throw for any other scope where a plain refusal is
        // wanted.
        if (p.scope != kAudioUnitScope_Global && p.scope != kAudioUnitScope_Input && p.scope != kAudioUnitScope_Output)
            return kAudioUnitErr_InvalidPropertyValue;
        AUElement* e = GetScope(p.scope).GetElement(p.element);
        // One unknown element or parameter refuses the whole state. It also means the loop that
        // applies the values cannot meet a missing target.
        if (!e || !e->HasParameter(p.id)) return kAudioUnitErr_InvalidPropertyValue;
    }

    // This and the two settings below start from the current values, so an optional entry that is
    // absent changes nothing.
    std::string name = mPresetName;
    if (NSObject* n = state->objectForKey("name")) {
        auto* s = as<NSString>(n);
        if (!s) return kAudioUnitErr_InvalidPropertyValue;
        name = s->UTF8String();
    }
    UInt32 quality = mRenderQuality;
    if (NSObject* q = state->objectForKey("render-quality")) {
        int64_t v;
        // The range is tested in 64 bits before narrowing; 4294967296 would otherwise turn into 0
        // and pass.
        if (!integerValue(q, v) || v < kRenderQuality_Min || v > kRenderQuality_Max)
            return kAudioUnitErr_InvalidPropertyValue;
        quality = UInt32(v);
    }
    Float32 load = mCPULoad;
    if (NSObject* c = state->objectForKey("cpu-load")) {
        double v;
        if (!realValue(c, v) || v < 0 || v > 1) return kAudioUnitErr_InvalidPropertyValue;
        load = Float32(v);
    }
    // The kit keeps no element names; a well-formed entry is accepted and ignored.
    if (NSObject* names = state->objectForKey("element-name"); names && !as<NSDictionary>(names))
        return kAudioUnitErr_InvalidPropertyValue;

    // Nothing from here on refuses. Values are stored as decoded, without limiting them to a
    // parameter's range, and parameters that the block does not mention keep their present values.
    for (auto& p : saved) GetScope(p.scope).GetElement(p.element)->SetParameter(p.id, p.value);
    mPresetName = name;
    mRenderQuality = quality;
    mCPULoad = load;
    // One notice stands for all parameters, sent after every value is in place so that listeners
    // do not read a half-restored state.
    NotifyAllParametersChanged();
    return noErr;
}
