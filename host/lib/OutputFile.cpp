/*
 * Writes an output beside its target and swaps it in by a rename once complete. The constructor
 * resolves links, checks the target and opens a temporary in the same folder; write() fills it;
 * commit() syncs it, gives it a name if it has none and renames it over the target. Without a
 * successful commit() the destructor discards the temporary. Standard streams and /dev/fd/N skip
 * the checks and the rename: bytes go straight to a duplicate of that descriptor.
 */
#include "OutputFile.h"

#include "PathNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::host {
namespace {

// Bounds followLinks, so links that point at one another end in an ELOOP error instead of an
// endless loop.
constexpr int kMaximumLinks = 40;

// The descriptor a name stands for when writing to it directly is the plain intent.
int directDescriptor(const std::string& path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    const std::string prefix = "/dev/fd/";
    // At most six digits are accepted, which keeps the sum below from overflowing an int.
    // "/dev/fd/12" gives 12; an empty or longer number gives -1 and is treated as an ordinary
    // path.
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size() || path.size() > prefix.size() + 6) return -1;
    int fd = 0;
    for (size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9') return -1;
        fd = fd * 10 + (path[i] - '0');
    }
    return fd;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// Where the new file goes; `existing` receives the old file's status (st_mode 0 when there is none).
std::string checkedTarget(const std::string& path, struct stat& existing) {
    if (path.empty()) throw HostError("an output needs a file name");
    std::string target = followLinks(path);
    existing = {};
    if (::stat(target.c_str(), &existing) != 0) {
        // A missing file is the normal case of a new output; other failures of stat end the
        // attempt.
        if (errno != ENOENT) throw systemError(path, "cannot write", errno);
        existing = {};
    } else if (!S_ISREG(existing.st_mode)) {
        throw HostError(path + ": " + kindOf(existing.st_mode) + ", not a file; left as it is");
    }
    std::string folder = folderOf(target);
    // The folder has to be writable, since the file gets replaced by a rename. The old file's own
    // write permission isn't consulted.
    if (::access(folder.c_str(), W_OK) != 0) throw systemError(path, "cannot create", errno);
    return target;
}

}  // namespace

std::string followLinks(const std::string& path) {
    std::string p = path;
    for (int hop = 0; hop < kMaximumLinks; ++hop) {
        struct stat st{};
        // A name that can't be examined is returned as it stands, which lets a link to a file that
        // doesn't exist yet resolve to that file's name.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        // Some file systems report a link size of 0, hence the fallback of 255. readlink adds no
        // terminator, so the string is cut to the returned length afterwards.
        std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n < 0) throw systemError(path, "cannot follow the link", errno);
        target.resize(size_t(n));
        // A relative target counts from the folder of the link, not from the working directory:
        // /a/b pointing to c leads to /a/c.
        p = target.empty() || target[0] == '/' ? target : folderOf(p) + "/" + target;
    }
    throw systemError(path, "cannot follow the link", ELOOP);
}

void checkOutputPath(const std::string& path) {
    if (directDescriptor(path) >= 0) return;
    struct stat existing{};
    checkedTarget(path, existing);
}

OutputFile::OutputFile(const std::string& path) : mPath(path) {
    if (int direct = directDescriptor(path); direct >= 0) {
        // A duplicate numbered 3 or higher, so closing mFd later leaves the process's own stdout
        // or stderr open.
        mFd = ::fcntl(direct, F_DUPFD_CLOEXEC, 3);
        if (mFd < 0) throw systemError(path, "cannot write", errno);
        mDirect = true;
        return;
    }
    struct stat existing{};
    mTarget = checkedTarget(path, existing);
    const std::string folder = folderOf(mTarget);
    // The temporary sits in the target's folder because neither a hard link nor a rename can cross
    // file systems.
    mFd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (mFd < 0) {
        // These errors mean that unnamed files aren't supported here and lead to the named
        // fallback; others, such as a lack of permission, are final.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw systemError(path, "cannot create", errno);
        mTempName = folder + "/." + nameOf(mTarget) + ".partial-XXXXXX";
        // mkostemp replaces the XXXXXX in place, so mTempName then holds the real name.
        mFd = ::mkostemp(mTempName.data(), O_CLOEXEC);
        if (mFd < 0) {
            mTempName.clear();
            throw systemError(path, "cannot create", errno);
        }
        mRegistered = std::make_unique<TemporaryName>(mTempName.c_str());
        ::fchmod(mFd, 0644);  // mkstemp makes it private; an output is an ordinary file
    }
    // A replaced file keeps its permissions.
    if (existing.st_mode != 0) ::fchmod(mFd, existing.st_mode & 07777);
}

OutputFile::~OutputFile() {
    if (!mCommitted) discard();
}

// Can be called repeatedly, as the fields are reset. An unnamed file vanishes when its descriptor
// closes; a named one is unlinked before its registration ends, so a second signal in between
// still finds the name.
void OutputFile::discard() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    if (!mTempName.empty()) ::unlink(mTempName.c_str());
    mTempName.clear();
    mRegistered.reset();
}

// write may take fewer bytes than offered: if 4 of 10 are taken, the next round starts at offset
// 4. A first interruption merely repeats the call here; commit() is where it stops the output.
void OutputFile::write(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(mFd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw systemError(mPath, "write failed", errno);
        }
        done += size_t(n);
    }
}

void OutputFile::commit() {
    if (mCommitted) return;
    // Throws before anything is put in place, so the old file survives and the destructor discards
    // the new one.
    stopIfInterrupted();
    if (mDirect) {
        ::close(mFd);
        mFd = -1;
        mCommitted = true;
        return;
    }
    // On disk before it has the name: after a crash the name holds the old
    // file or the whole new one.
    if (::fsync(mFd) != 0) {
        // Saved first, because close and unlink in discard() may overwrite errno.
        int e = errno;
        discard();
        throw systemError(mPath, "write failed", e);
    }
    if (mTempName.empty()) {
        // linkat never replaces a name: link under a hidden one, then rename over.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", mFd);
        const std::string stemName = folderOf(mTarget) + "/." + nameOf(mTarget) + ".partial-";
        // The process number and a counter make up the name, for example ".a.wav.partial-123-0". A
        // name already taken moves on to the next counter value; after 102 taken names it gives
        // up.
        for (unsigned attempt = 0;; ++attempt) {
            std::string name = stemName + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            int r = ::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            // Without a mounted /proc the first call fails with ENOENT; this one links the
            // descriptor itself.
            if (r != 0 && errno == ENOENT) r = ::linkat(mFd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
            if (r == 0) {
                mTempName = name;
                mRegistered = std::make_unique<TemporaryName>(mTempName.c_str());
                break;
            }
            if (errno != EEXIST || attempt > 100) {
                int e = errno;
                discard();
                throw systemError(mPath, "cannot put the file in place", e);
            }
        }
    }
    if (::rename(mTempName.c_str(), mTarget.c_str()) != 0) {
        int e = errno;
        discard();
        throw systemError(mPath, "cannot put the file in place", e);
    }
    // The temporary name no longer exists after the rename, so it is forgotten here and neither
    // discard() nor the signal handler tries to unlink it.
    mTempName.clear();
    mRegistered.reset();
    ::close(mFd);
    mFd = -1;
    mCommitted = true;
}

void writeOutputFile(const std::string& path, std::string_view bytes) {
    OutputFile file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace lumo::host
