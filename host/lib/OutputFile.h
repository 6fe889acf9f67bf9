#pragma once
// Every file the host writes (audio, saved state, pictures, the sheet) goes
// through here, so that nothing but a whole new file ever stands under the
// name, and nothing that is not a plain file is ever replaced:
// - a name that exists and is not a regular file (folder, device, FIFO,
//   socket) is refused, except /dev/stdout, /dev/stderr and /dev/fd/N, which
//   are written directly, as the user plainly asked;
// - a symbolic link is followed: its target is replaced, in the target's folder;
// - the new contents go to an unnamed file in that folder (O_TMPFILE), linked
//   into place when complete, so not even SIGKILL leaves a temporary file;
//   where the file system has no unnamed files, a hidden named one is used,
//   removed on every way out (see Interruption.h for signals).
// [main thread]; one object per output.
#include "Interruption.h"

#include <memory>
#include <string>
#include <string_view>

namespace lumo::host {

class OutputFile {
public:
    // Checks the name and opens the new contents. Throws HostError naming the path.
    explicit OutputFile(const std::string& path);
    ~OutputFile();  // discards what was written unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Stays owned by this object; whoever writes through it must not close it.
    int descriptor() const { return mFd; }

    void write(std::string_view bytes);  // throws HostError
    // Puts the whole file in place of the old one. Throws HostError.
    void commit();

private:
    void discard();
    std::string mPath;     // as the user gave it
    std::string mTarget;   // after following symbolic links
    std::string mTempName; // a named temporary, when unnamed files are not available
    std::unique_ptr<TemporaryName> mRegistered;
    int mFd = -1;
    bool mDirect = false, mCommitted = false;
};

// The file a name finally stands for, after its symbolic links (also one
// whose target does not exist yet). Throws HostError for a loop.
std::string followLinks(const std::string& path);

// Checks `path` as OutputFile does, without creating anything. Throws HostError.
void checkOutputPath(const std::string& path);

// The whole of `bytes` under `path`, or nothing. Throws HostError.
void writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace lumo::host
