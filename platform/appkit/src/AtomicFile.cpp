/*
 * The target keeps its former content until the rename replaces it in one step. On a failure after
 * the temporary file is made, it is removed and the error names the target path and the system's
 * reason.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace appkit_internal {

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = path + ": " + what + ": " + std::strerror(errno);
        return false;
    };
    // mkstemp replaces the six X's in place, so tmp then holds the real name. Staying in the
    // target's directory keeps the rename within one file system.
    std::string tmp = path + ".tmp-XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return fail("cannot create");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close and unlink may overwrite errno, which fail() reads for its message.
            const int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = e;
            return fail("cannot write");
        }
        // write may take fewer bytes than asked; the loop goes on from there.
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; pictures are meant to be shared.
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return fail("cannot write");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return fail("cannot rename into place");
    }
    return true;
}

}  // namespace appkit_internal
