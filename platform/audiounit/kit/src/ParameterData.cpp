/*
 * Converts saved parameters to and from a big-endian block: a 12-byte header with magic, format
 * and count, then 16 bytes each for scope, element, id and value. Two parameters take 12 + 2 * 16
 * = 44 bytes. Encoding checks nothing, while decoding refuses duplicates and values that are not
 * finite.
 */
#include "aukit/ParameterData.h"
#include <bit>
#include <cmath>
#include <set>
#include <tuple>

namespace aukit {
namespace {

void put(std::vector<uint8_t>& out, UInt32 v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

UInt32 get(const uint8_t* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

}  // namespace

std::vector<uint8_t> EncodeParameterData(const std::vector<SavedParameter>& parameters) {
    std::vector<uint8_t> out;
    out.reserve(12 + 16 * parameters.size());
    put(out, kParameterDataMagic);
    put(out, kParameterDataFormat);
    put(out, UInt32(parameters.size()));
    for (auto& p : parameters) {
        put(out, p.scope);
        put(out, p.element);
        put(out, p.id);
        put(out, std::bit_cast<UInt32>(p.value));
    }
    return out;
}

bool DecodeParameterData(const uint8_t* bytes, size_t length, std::vector<SavedParameter>& out) {
    // Filled again just at the end, so a failed decode leaves it empty.
    out.clear();
    if (!bytes || length < 12) return false;
    if (get(bytes) != kParameterDataMagic || get(bytes + 4) != kParameterDataFormat) return false;
    UInt32 count = get(bytes + 8);
    // The count is bounded before it sizes the reserve, and the length must fit exactly, without
    // trailing bytes.
    if (count > kParameterDataMaxCount || length != 12 + size_t(count) * 16) return false;
    std::vector<SavedParameter> parsed;
    parsed.reserve(count);
    std::set<std::tuple<UInt32, UInt32, UInt32>> seen;
    for (UInt32 i = 0; i < count; ++i) {
        const uint8_t* p = bytes + 12 + size_t(i) * 16;
        SavedParameter s{get(p), get(p + 4), get(p + 8), std::bit_cast<Float32>(get(p + 12))};
        if (!std::isfinite(s.value)) return false;
        if (!seen.insert({s.scope, s.element, s.id}).second) return false;
        parsed.push_back(s);
    }
    out = std::move(parsed);
    return true;
}

}  // namespace aukit
