#include "ComponentLocation.h"

#include <climits>
#include <unistd.h>

namespace lumo::host {

std::string executableFolder() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string path(buffer, size_t(n));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string defaultComponentBundlePath() {
    std::string folder = executableFolder();
    if (folder.empty()) folder = ".";
    return folder + "/../LumoStrobeTunerAU.component";
}

}  // namespace lumo::host
