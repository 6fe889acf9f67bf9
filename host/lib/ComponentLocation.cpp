/*
 * Finds the component bundle relative to the running program's folder, preferring the installed
 * layout.
 */
#include "ComponentLocation.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::host {

std::string executableFolder() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the returned length is what bounds the string.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string path(buffer, size_t(n));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string defaultComponentBundlePath() {
    std::string folder = executableFolder();
    if (folder.empty()) folder = ".";
    const std::string installed = folder + "/" LUMO_INSTALLED_COMPONENT_FROM_PROGRAM;
    struct stat st{};
    if (::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
    // Returned without a check, so the caller may get a path that does not exist.
    return folder + "/" LUMO_BUILT_COMPONENT_FROM_PROGRAM;
}

}  // namespace lumo::host
