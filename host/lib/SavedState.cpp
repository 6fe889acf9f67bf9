/*
 * Guards saved tuner states in both directions. On reading, a property list is parsed, must be a
 * dictionary, and has its keys checked by type, value and presence before it is returned. On
 * saving, the live unit's parameters are checked first, then its state is turned into text and
 * written. Parameter values are checked against a UnitHost and not in the file, because checkKeys
 * only requires 'data' to be a data object.
 */
#include "SavedState.h"

#include "Formatted.h"
#include "HostError.h"
#include "NumberParsing.h"
#include "OutputFile.h"
#include "TunerUnitProperties.h"
#include "UnitHost.h"

#include <cmath>
#include <vector>

namespace lumo::host {
namespace {

enum class Kind { Integer, Real, Text, Data, Dictionary };

struct KeyRule {
    const char* key;
    Kind kind;
    bool required;
};

// The keys of a saved state and what each must hold. A text property list may
// carry numbers as strings; they count when the whole string is the number.
const KeyRule kKeys[] = {
    {"version", Kind::Integer, true},      {"type", Kind::Integer, false},
    {"subtype", Kind::Integer, true},      {"manufacturer", Kind::Integer, true},
    {"data", Kind::Data, true},            {"name", Kind::Text, false},
    {"render-quality", Kind::Integer, false}, {"cpu-load", Kind::Real, false},
    {"element-name", Kind::Dictionary, false},
};

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Integer: return "a whole number";
    case Kind::Real: return "a number";
    case Kind::Text: return "a text";
    case Kind::Data: return "data";
    case Kind::Dictionary: return "a dictionary";
    }
    return "";
}

// The value as a finite number, or nothing when it does not fit the kind. For Integer, a real such
// as 2.0 is accepted and 2.5 is not; strings go through the parsers of NumberParsing.h.
std::optional<double> numberOf(const NSObject* o, Kind kind) {
    if (auto* n = as<NSNumber>(o)) {
        if (kind == Kind::Integer && n->kind() != NSNumber::Kind::Integer) {
            double d = n->doubleValue();
            return std::isfinite(d) && d == std::trunc(d) ? std::optional<double>(d) : std::nullopt;
        }
        return std::isfinite(n->doubleValue()) ? std::optional<double>(n->doubleValue()) : std::nullopt;
    }
    if (auto* s = as<NSString>(o)) {
        if (kind == Kind::Integer) {
            auto v = parseInteger(s->UTF8String());
            return v ? std::optional<double>(double(*v)) : std::nullopt;
        }
        auto v = parseReal(s->UTF8String());
        return v && std::isfinite(*v) ? v : std::nullopt;
    }
    return std::nullopt;
}

bool holds(const NSObject* o, Kind kind) {
    switch (kind) {
    case Kind::Integer:
    case Kind::Real: return numberOf(o, kind).has_value();
    case Kind::Text: return as<NSString>(o) != nullptr;
    case Kind::Data: return as<NSData>(o) != nullptr;
    case Kind::Dictionary: return as<NSDictionary>(o) != nullptr;
    }
    return false;
}

HostError keyError(const std::string& path, const char* key, const std::string& what) {
    return HostError(path + ": key '" + key + "' " + what);
}

// The order of the steps matters: the type loop comes first because the later steps dereference
// numberOf without testing it. Missing keys come last, so a state that names another unit is
// reported as that even when it also lacks keys.
void checkKeys(const std::string& path, const NSDictionary* state) {
    for (const KeyRule& rule : kKeys)
        if (NSObject* value = state->objectForKey(rule.key); value && !holds(value, rule.kind))
            throw keyError(path, rule.key, std::string("must be ") + kindName(rule.kind));
    if (NSObject* version = state->objectForKey("version"); version && *numberOf(version, Kind::Integer) != 0)
        throw keyError(path, "version", "must be 0");
    const struct {
        const char* key;
        OSType code;
    } codes[] = {{"type", kTunerUnitType}, {"subtype", kTunerUnitSubType}, {"manufacturer", kTunerUnitManufacturer}};
    for (const auto& c : codes) {
        NSObject* value = state->objectForKey(c.key);
        if (!value) continue;
        double v = *numberOf(value, Kind::Integer);
        // A four-byte code may be stored signed or unsigned, and both are accepted: 0x80000000 may
        // appear as -2147483648 or as 2147483648.
        if (v != double(int32_t(c.code)) && v != double(c.code))
            throw keyError(path, c.key, "names another unit: the state of another plug-in");
    }
    const struct {
        const char* key;
        Kind kind;
        double lowest, highest;
    } ranges[] = {{"render-quality", Kind::Integer, kRenderQuality_Min, kRenderQuality_Max},
                  {"cpu-load", Kind::Real, 0, 1}};
    for (const auto& r : ranges) {
        NSObject* value = state->objectForKey(r.key);
        if (!value) continue;
        double v = *numberOf(value, r.kind);
        // Plain comparisons are enough, since numberOf has already turned away NaN and infinities.
        // Both ends are allowed: a cpu-load of 1 passes, 1.2 does not.
        if (v < r.lowest || v > r.highest)
            throw keyError(path, r.key, formatted("is outside %g to %g", r.lowest, r.highest));
    }
    for (const KeyRule& rule : kKeys)
        if (rule.required && !state->objectForKey(rule.key))
            throw keyError(path, rule.key, "is missing: not a saved tuner state");
}

// The unit's global parameter IDs, fetched in two calls: the first gives the size in bytes, the
// second fills the list. The result is empty when either call fails or the unit has no parameters.
std::vector<AudioUnitParameterID> parameterList(AudioUnit unit) {
    UInt32 size = 0;
    Boolean writable = false;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                 &writable) != noErr)
        return {};
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    if (ids.empty() || AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                            ids.data(), &size) != noErr)
        return {};
    // The second call sets `size` to the bytes it really wrote, so the list is cut to match.
    ids.resize(size / sizeof(AudioUnitParameterID));
    return ids;
}

}  // namespace

Ref<NSDictionary> readStateFile(const std::string& path) {
    PropertyListError error;
    Ref<NSObject> object = PropertyList::parseFile(path, &error);
    if (!object) {
        // A line of 0 means the parser has none to give, and the message then names the file
        // alone.
        std::string where = error.line ? ":" + std::to_string(error.line) : "";
        throw HostError(path + where + ": not a saved tuner state (" + error.message + ")");
    }
    // `as` gives null for any other class, so a list or a bare string at the top level ends in the
    // error below.
    Ref<NSDictionary> state = Ref<NSDictionary>::retain(as<NSDictionary>(object.get()));
    if (!state) throw HostError(path + ": not a saved tuner state (not a dictionary)");
    checkKeys(path, state.get());
    return state;
}

void checkParameterRanges(const std::string& where, const UnitHost& unit) {
    for (AudioUnitParameterID id : parameterList(unit.unit())) {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof info;
        if (AudioUnitGetProperty(unit.unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info,
                                 &size) != noErr)
            continue;
        const float value = unit.parameter(id);
        const std::string named = where + ": key 'data': " + info.name + " " + formatted("%.9g", double(value));
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
        // as well.
        if (!(value >= info.minValue && value <= info.maxValue))
            throw HostError(named + " is outside " + formatted("%g", double(info.minValue)) + " to " +
                            formatted("%g", double(info.maxValue)));
        // An index between two items names neither.
        if (info.unit == kAudioUnitParameterUnit_Indexed && value != std::trunc(value))
            throw HostError(named + " is not a whole number");
    }
}

void saveStateFile(const UnitHost& unit, const std::string& path) {
    // Checked before the state is taken, so a refused value leaves a file already at `path` as it
    // was.
    checkParameterRanges(path + ": not saved", unit);
    Ref<NSDictionary> saved = unit.saveState();
    std::string text;
    try {
        // The whole text is built before the output is touched; a value that cannot be written as
        // a property list fails here.
        text = PropertyList::write(saved.get());
    } catch (const NSException& e) {
        throw HostError(path + ": cannot save the state (" + e.what() + ")");
    }
    writeOutputFile(path, text);
}

}  // namespace lumo::host
