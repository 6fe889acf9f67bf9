/*
 * Converts a decibel sensitivity into a linear peak level.
 */
#include "core/ReadingGate.h"

#include <algorithm>
#include <cmath>

namespace lumo::core {

double sensitivityPeak(double dbfs) {
    // std::clamp would let a NaN through, so it is replaced first.
    if (std::isnan(dbfs)) dbfs = kMusicianSensitivityDbfs;
    dbfs = std::clamp(dbfs, kSensitivityLowestDbfs, kSensitivityHighestDbfs);
    return std::pow(10.0, dbfs / 20.0);
}

}  // namespace lumo::core
