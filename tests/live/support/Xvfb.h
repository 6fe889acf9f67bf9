#pragma once
// An X server of the test's own: Xvfb, which picks a free display number and
// says which (-displayfd), so tests run side by side. Tools and clients reach
// it through env() (DISPLAY=:N).
#include "Child.h"

#include <memory>

namespace livetest {

class Xvfb {
public:
    Xvfb();
    bool started() const { return !mDisplay.empty(); }
    const std::string& display() const { return mDisplay; }
    std::string env() const { return "DISPLAY=" + mDisplay; }
    // Runs xdotool (or another X tool) on this display; its exit code, stdout in `out`.
    int tool(std::vector<std::string> argv, std::string* out = nullptr) const;

private:
    std::unique_ptr<Child> mServer;
    std::string mDisplay;
};

}  // namespace livetest
