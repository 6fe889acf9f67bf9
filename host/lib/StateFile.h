#pragma once
// The unit's saved state (ClassInfo) as a property-list file, for --state and
// --save-state. Main thread.
#include "foundation/Foundation.h"

#include <string>

namespace lumo::host {

class UnitHost;

// Throws HostError naming the file (and the line) when it is no saved state.
Ref<NSDictionary> readStateFile(const std::string& path);
// The unit's state, written whole or not at all. Throws HostError.
void saveStateFile(const UnitHost& unit, const std::string& path);

}  // namespace lumo::host
