#pragma once
// Saved tuner states checked where they cross into the host: a state whose keys
// have the wrong types, that belongs to another unit, or that carries a
// parameter outside the range the unit declares is refused in one line naming
// the file and the key, and such values are never saved.
// [main thread]
#include "foundation/Foundation.h"

#include <string>

namespace lumo::host {

class UnitHost;

// The property list at `path` as a state, its keys' types checked. Throws HostError.
Ref<NSDictionary> readStateFile(const std::string& path);

// Every parameter of the unit inside the range its parameter information
// declares, and whole where it is an index. `where` names the file ("state.plist" or the --save-state file)
// and the key. Throws HostError.
void checkParameterRanges(const std::string& where, const UnitHost& unit);

// The unit's state under `path`, whole or not at all, once its parameters
// pass checkParameterRanges. Throws HostError.
void saveStateFile(const UnitHost& unit, const std::string& path);

}  // namespace lumo::host
