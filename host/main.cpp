// lumo-tuner: the host program (for now its demo command only).
#include "DemoCommand.h"
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// The component bundle sits beside the folder of this executable.
std::string componentBesideExecutable() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    return (std::filesystem::path(path).parent_path().parent_path() / "LumoStrobeTunerAU.component").string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "demo") != 0) {
        std::fprintf(stderr, "usage: lumo-tuner demo\n");
        return 2;
    }
    std::string component = componentBesideExecutable();
    if (component.empty()) {
        std::fprintf(stderr, "lumo-tuner: cannot locate the executable\n");
        return 1;
    }
    return runDemo(component);
}
