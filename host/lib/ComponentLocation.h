#pragma once
// Where the host looks for the tuner's component bundle.
// [any thread]; no shared state.
#include <string>

namespace lumo::host {

// The running executable's folder (from /proc/self/exe); "" when unknown.
std::string executableFolder();
// <executable folder>/../LumoStrobeTunerAU.component: the build tree's layout.
std::string defaultComponentBundlePath();

}  // namespace lumo::host
