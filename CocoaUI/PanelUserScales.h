#pragma once
// The user's own temperaments in the panel's tuning menu (UserScaleFiles.h),
// after the shipped ones, as far as Tuning values reach.
#include <cstddef>

#include "core/Temperaments.h"

// Appends the user's scales, titled by their file names, while `set` has
// fewer than `mostRows` rows. A file that does not read is logged. [main thread]
void appendUserScales(lumo::core::TemperamentSet& set, size_t mostRows);
