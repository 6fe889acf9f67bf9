/*
 * Makes solid images, scratch files and directories for tests, and captures stderr at descriptor
 * level, so output from C and C++ code is caught alike.
 */
#include "TestSupport.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace appkit_test {

Ref<NSImage> solidImage(int width, int height, double r, double g, double b, double a) {
    Ref<NSImage> image = NSImage::initWithSize(NSMakeSize(width, height));
    image->lockFocus();
    NSColor::colorWithRed(r, g, b, a)->set();
    NSRectFill(NSMakeRect(0, 0, width, height));
    image->unlockFocus();
    return image;
}

// Wipes whatever an earlier call with the same name left, so each user needs a name of its own.
std::string scratchDir(const std::string& name) {
    const std::string dir = std::string(LUMO_TEST_OUTPUT_DIR) + "/scratch/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

StderrCapture::StderrCapture() {
    // One file per process: ctest runs the cases side by side.
    mPath = scratchDir("stderr-" + std::to_string(::getpid())) + "/captured.txt";
    // Pushes out text buffered earlier, which would otherwise land in the capture file.
    std::fflush(stderr);
    mSaved = ::dup(2);
    mFile = ::open(mPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ::dup2(mFile, 2);
}

// The first call ends the capture and restores stderr; later calls only read the file again.
std::string StderrCapture::text() {
    if (!mDone) {
        std::fflush(stderr);
        ::dup2(mSaved, 2);
        ::close(mSaved);
        ::close(mFile);
        mDone = true;
    }
    std::ifstream in(mPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Restores stderr even if nobody asked for the text.
StderrCapture::~StderrCapture() { text(); }

}  // namespace appkit_test
