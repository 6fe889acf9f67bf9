#pragma once
// One overview image of a run's snapshots: each picture of the panel with its
// time and the note it showed, in reading order, under a title.
// [main thread] (the thumbnails are the panel window's pictures).
#include "Snapshots.h"

#include <string>
#include <vector>

namespace lumo::host {

// Written atomically as PNG (through NSImage). Throws HostError.
void writeContactSheet(const std::string& path, const std::string& title, const std::vector<Snapshot>& snapshots);

}  // namespace lumo::host
