#pragma once
// Small helpers shared by the appkit tests.
#include "appkit/AppKit.h"

#include <string>

namespace appkit_test {

// Premultiplied ARGB components of a pixel.
inline int alphaOf(uint32_t p) { return static_cast<int>(p >> 24); }
inline int redOf(uint32_t p) { return static_cast<int>((p >> 16) & 255); }
inline int greenOf(uint32_t p) { return static_cast<int>((p >> 8) & 255); }
inline int blueOf(uint32_t p) { return static_cast<int>(p & 255); }

// An image of the size filled with one colour (copy), for compositing tests.
Ref<NSImage> solidImage(int width, int height, double r, double g, double b, double a);

// A fresh folder under the test output folder, emptied first. Names must be
// unique per test: ctest runs tests in parallel processes.
std::string scratchDir(const std::string& name);
void writeFile(const std::string& path, const std::string& bytes);

// Captures what is written to the process's stderr (file descriptor 2) while
// it lives: libraries that print bypass our log.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    std::string text();  // stops capturing
private:
    int mSaved = -1;
    int mFile = -1;
    std::string mPath;
    bool mDone = false;
};

}  // namespace appkit_test
