#pragma once
// One overview image of a run's snapshots: each picture of the panel with its
// time and a caption from the timeline (the reading it falls in, or silence),
// in order of time, under a title.
// [main thread] (the thumbnails are the panel window's pictures).
#include "Snapshots.h"
#include "Timeline.h"

#include <string>
#include <vector>

namespace lumo::host {

// Written atomically as PNG (through NSImage). Throws HostError.
void writeContactSheet(const std::string& path, const std::string& title, const std::vector<Snapshot>& snapshots,
                       const Timeline& timeline);

// "A4  +0.3 ±19.8 cents", "silence" or "no pitch".
std::string snapshotCaption(const Snapshot& snapshot, const Timeline& timeline);

}  // namespace lumo::host
