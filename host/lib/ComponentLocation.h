#pragma once
// Where the host looks for the tuner's component bundle.
// [any thread]; no shared state.
#include <string>

namespace lumo::host {

// The running executable's folder (from /proc/self/exe); "" when unknown.
std::string executableFolder();
// The bundle beside the program: in an installed tree (PREFIX/bin and
// PREFIX/lib/lumo-tuner) when there is one, else in the build tree's layout
// (build/host and build/LumoStrobeTunerAU.component).
std::string defaultComponentBundlePath();

}  // namespace lumo::host
