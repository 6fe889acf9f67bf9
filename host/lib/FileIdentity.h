#pragma once
// Which names stand for the same file, whatever their spelling (links, "./",
// hard links): by device and inode. Checked before any work, so that no
// output replaces an input or another output.
// [any thread]; no shared state.
#include <string>
#include <vector>

namespace lumo::host {

struct NamedFile {
    std::string role;  // "input", "--output", "--save-state", ...
    std::string path;  // "-" for standard input
};

// Throws a usage error (exit 2) naming the first output that names an input
// or an output before it.
void refuseSharedFiles(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

}  // namespace lumo::host
