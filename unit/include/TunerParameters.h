#pragma once
// The unit's four parameters as one table: names, units, ranges and defaults.
// The unit answers hosts from it; the LV2 description is generated from it.
#include "TunerUnitProperties.h"

#include <cstddef>
#include <iterator>

struct TunerParameterRow {
    AudioUnitParameterID id;
    const char* name;
    AudioUnitParameterUnit unit;
    Float32 minimum, maximum, defaultValue;
};

inline constexpr TunerParameterRow kTunerParameters[] = {
    {kTunerParam_ReferencePitch, "Reference Pitch", kAudioUnitParameterUnit_Hertz,
     static_cast<Float32>(kTunerReferencePitchLowestHz), static_cast<Float32>(kTunerReferencePitchHighestHz),
     static_cast<Float32>(kTunerReferencePitchDefaultHz)},
    {kTunerParam_Tuning, "Tuning", kAudioUnitParameterUnit_Indexed, 0.0f, Float32(kTunerTuningHighest), 0.0f},
    {kTunerParam_Tonic, "Tonic", kAudioUnitParameterUnit_Indexed, 0.0f, Float32(kTunerTonicHighest), 0.0f},
    {kTunerParam_Transpose, "Transpose", kAudioUnitParameterUnit_Indexed, kTunerTransposeLowest,
     kTunerTransposeHighest, 0.0f},
};

inline constexpr size_t kTunerParameterCount = std::size(kTunerParameters);
// The ids are the rows' indices (the LV2 ports and the links rely on it).
static_assert([] {
    for (size_t i = 0; i < kTunerParameterCount; ++i)
        if (kTunerParameters[i].id != i) return false;
    return true;
}());
