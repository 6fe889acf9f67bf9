#include "Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

bool readFile(const std::string& path, std::string& out, size_t maxBytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    out.clear();
    char buf[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(buf, 1, sizeof buf, f);
        if (got > 0) {
            if (out.size() + got > maxBytes) {
                ok = false;
                break;
            }
            out.append(buf, got);
        }
        if (got < sizeof buf) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const char* what, int err) {
        if (error) *error = path + ": " + what + ": " + std::strerror(err);
        return false;
    };
    std::string tmp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return fail("cannot create", errno);
    // mkstemp makes the file private; what we save is as readable as an ordinary
    // file. (umask cannot be read without changing it for every thread.)
    ::fchmod(fd, 0644);
    // fsync before the rename: after a crash the name holds the old file or the
    // whole new one, not an empty one.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeErr = errno;
    if (::close(fd) != 0 || !written) {
        const int err = written ? errno : writeErr;
        ::unlink(tmp.c_str());
        return fail("cannot write", err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail("cannot rename into place", err);
    }
    return true;
}

}  // namespace files
