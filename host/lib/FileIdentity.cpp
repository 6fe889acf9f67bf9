/*
 * Reduces each path to an identity that can be compared, then checks each output against the
 * inputs and the outputs before it. The first match throws, and nothing is opened or changed.
 */
#include "FileIdentity.h"

#include "HostError.h"
#include "OutputFile.h"
#include "PathNames.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lumo::host {
namespace {

// An existing file has an empty name, so a folder itself never equals a new file to be created
// inside it.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // for a file that does not exist yet: its name in the folder identified
    bool known = false;
    bool operator==(const Identity& o) const {
        return known && o.known && device == o.device && inode == o.inode && name == o.name;
    }
};

Identity identityOf(const std::string& given) {
    Identity id;
    struct stat st{};
    // Standard input is identified by its descriptor, so a file redirected into it is recognised
    // when an output names that same file.
    if (given == "-" ? ::fstat(STDIN_FILENO, &st) == 0 : ::stat(given.c_str(), &st) == 0) {
        id = {st.st_dev, st.st_ino, "", true};
        return id;
    }
    // Not there yet: the folder it would go into, and its name there.
    const std::string path = followLinks(given);
    if (::stat(folderOf(path).c_str(), &st) == 0) return {st.st_dev, st.st_ino, nameOf(path), true};
    // Without a folder to identify, only equal path text matches.
    return {0, 0, path, true};
}

}  // namespace

void refuseSharedFiles(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
    std::vector<Identity> in;
    for (const NamedFile& f : inputs) in.push_back(identityOf(f.path));
    std::vector<Identity> out;
    for (const NamedFile& f : outputs) {
        Identity id = identityOf(f.path);
        for (size_t i = 0; i < in.size(); ++i)
            if (id == in[i]) throw usageError(f.role + " must not name the input file " + inputs[i].path);
        for (size_t i = 0; i < out.size(); ++i)
            if (id == out[i])
                throw usageError(f.role + " must not name the same file as " + outputs[i].role + " (" +
                                 f.path + ")");
        // Added after the comparisons, so an output never meets itself and indices in out match
        // those in outputs.
        out.push_back(id);
    }
}

}  // namespace lumo::host
