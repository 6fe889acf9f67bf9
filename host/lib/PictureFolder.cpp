#include "PictureFolder.h"

#include "HostError.h"
#include "Interruption.h"
#include "PathNames.h"
#include "Snapshots.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumo::host {
namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) throw systemError(folder, "cannot read the folder", errno);
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return names;
}

// Runs that put pictures into the same folder at once take turns, so one never
// moves its pictures into a folder that another has just replaced (gone from
// under the name, it takes no files). Held on the parent, which exists.
class TurnInFolder {
public:
    explicit TurnInFolder(const std::string& parent)
        : mFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (mFd >= 0) ::flock(mFd, LOCK_EX);
    }
    ~TurnInFolder() {
        if (mFd >= 0) ::close(mFd);
    }
    TurnInFolder(const TurnInFolder&) = delete;
    TurnInFolder& operator=(const TurnInFolder&) = delete;

private:
    int mFd;
};

}  // namespace

void PictureFolder::check(const std::string& path, bool replace) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        // A path that does not exist yet is accepted; the rename in commit() creates it.
        if (errno == ENOENT) return;
        throw systemError(path, "cannot use as the picture folder", errno);
    }
    if (!S_ISDIR(st.st_mode)) throw HostError(path + ": exists and is not a folder");
    if (!replace && !namesIn(path).empty())
        throw HostError(path + ": the folder holds files already (--force replaces its pictures)");
}

PictureFolder::PictureFolder(std::string path, bool replace) : mPath(std::move(path)), mReplace(replace) {
    check(mPath, mReplace);
    const std::string parent = folderOf(mPath);
    makeFolder(parent);
    // The staging folder shares the destination's parent because rename() cannot cross file
    // systems. For out/pics the template is out/.pics.partial-XXXXXX, and mkdtemp fills in the
    // last six characters in place.
    std::string staging = parent + "/." + nameOf(mPath) + ".partial-XXXXXX";
    if (!::mkdtemp(staging.data())) throw systemError(mPath, "cannot create the folder", errno);
    ::chmod(staging.c_str(), 0755);  // mkdtemp makes it private; the folder is an ordinary one
    mStaging = staging;
}

PictureFolder::~PictureFolder() {
    if (mCommitted || mStaging.empty()) return;
    // An exception must not leave a destructor, so a folder that cannot be listed goes straight to
    // the rmdir.
    try {
        for (const std::string& name : namesIn(mStaging)) ::unlink((mStaging + "/" + name).c_str());
    } catch (const HostError&) {
    }
    ::rmdir(mStaging.c_str());
}

void PictureFolder::commit() {
    stopIfInterrupted();
    const TurnInFolder turn(folderOf(mPath));
    // A missing or empty folder is replaced in one step.
    if (::rename(mStaging.c_str(), mPath.c_str()) == 0) {
        mCommitted = true;
        return;
    }
    if (errno != ENOTEMPTY && errno != EEXIST) throw systemError(mPath, "cannot put the pictures in place", errno);
    if (!mReplace) throw HostError(mPath + ": the folder holds files already (--force replaces its pictures)");
    const std::vector<std::string> fresh = namesIn(mStaging);
    for (const std::string& name : namesIn(mPath))
        if (isSnapshotFileName(name)) ::unlink((mPath + "/" + name).c_str());
    for (const std::string& name : fresh)
        if (::rename((mStaging + "/" + name).c_str(), (mPath + "/" + name).c_str()) != 0)
            throw systemError(mPath + "/" + name, "cannot put the picture in place", errno);
    ::rmdir(mStaging.c_str());
    mCommitted = true;
}

}  // namespace lumo::host
