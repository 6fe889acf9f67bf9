#pragma once
// The "data" entry of the ClassInfo state: every stored parameter value with
// its scope, element and id. Layout, all big-endian 32-bit words:
//   'LPRM'  format 1  count  then count x (scope, element, id, value bits)
// [pure]
#include "audiounit/AudioUnitProperties.h"
#include <vector>

namespace aukit {

struct SavedParameter {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
};

constexpr UInt32 kParameterDataMagic = FourCC("LPRM");
constexpr UInt32 kParameterDataFormat = 1;
constexpr UInt32 kParameterDataMaxCount = 1u << 16;

std::vector<uint8_t> EncodeParameterData(const std::vector<SavedParameter>& parameters);
// false for anything but exactly one well-formed block: wrong magic or format,
// a count above the bound, a length that does not match the count, a repeated
// (scope, element, id), or a value that is not finite.
bool DecodeParameterData(const uint8_t* bytes, size_t length, std::vector<SavedParameter>& out);

}  // namespace aukit
