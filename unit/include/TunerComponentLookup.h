#pragma once
// How a program of this build that hosts the tuner directly (tests, benches,
// fuzz targets) finds it among the component bundles of a folder.
#include "TunerUnitProperties.h"
#include "audiounit/AudioComponent.h"

inline constexpr AudioComponentDescription kTunerComponentDescription{kTunerUnitType, kTunerUnitSubType,
                                                                      kTunerUnitManufacturer, 0, 0};

// [main thread] Registers the bundles of `folder` and finds the tuner among
// them; nullptr when it is not there. Callers keep what it found: each call
// registers the folder again.
inline AudioComponent registerAndFindTuner(const char* folder) {
    UInt32 added = 0;
    AudioComponentRegisterBundles(folder, &added);
    return AudioComponentFindNext(nullptr, &kTunerComponentDescription);
}
