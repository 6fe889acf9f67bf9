#pragma once
// A folder of panel pictures that appears whole or not at all: the pictures
// are written into a hidden folder beside it and moved into place at the end,
// so an interrupted or failed run leaves the old folder as it was.
// An existing folder that holds anything is refused unless `replace` is given;
// then the pictures of an earlier run in it are replaced by this run's, and
// other files are left alone.
// [main thread]
#include <string>

namespace lumo::host {

class PictureFolder {
public:
    // Before any work. Throws HostError naming the folder.
    static void check(const std::string& path, bool replace);

    // Creates the hidden folder (and the parents of `path`). Throws HostError.
    PictureFolder(std::string path, bool replace);
    ~PictureFolder();  // removes the hidden folder and what is in it unless committed
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    // Where the pictures are written until commit().
    const std::string& writingPath() const { return mStaging; }
    void commit();  // throws HostError

private:
    std::string mPath, mStaging;
    bool mReplace;
    bool mCommitted = false;
};

}  // namespace lumo::host
