#pragma once
// The user's own temperaments: the 12-degree octave scales among the Scala
// files of $XDG_DATA_HOME/lumo-tuner/scales (~/.local/share/... without it),
// listed after the shipped temperaments, as far as Tuning values reach.
#include <string>

#include "core/Temperaments.h"

// The folder, or "" when neither XDG_DATA_HOME (absolute) nor HOME is set.
std::string userScalesFolder();

// Appends the folder's *.scl files in the order of their names, titled by the
// name without ".scl", while `set` has fewer than `mostRows` rows. A file that
// does not read is logged ("FILE:LINE: ...") and left out; scales of other
// shapes are left out silently. [main thread]
void appendUserScales(lumo::core::TemperamentSet& set, size_t mostRows);
