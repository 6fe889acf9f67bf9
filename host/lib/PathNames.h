#pragma once
// The two halves of a path as the host's outputs need them.
// [pure]
#include <string>

namespace lumo::host {

// The folder a path names a file in: "." for a bare name, "/" at the top.
inline std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The last name of a path.
inline std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace lumo::host
