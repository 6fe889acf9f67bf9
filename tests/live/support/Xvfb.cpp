#include "Xvfb.h"

#include <poll.h>
#include <unistd.h>

namespace livetest {

Xvfb::Xvfb() {
    const std::string xvfb = programPath("Xvfb");
    int fds[2];
    if (xvfb.empty() || ::pipe(fds) != 0) return;
    // -noreset: a server that resets when its last client leaves can refuse
    // the next client for a moment (a tool quits, the program connects).
    mServer = std::make_unique<Child>(
        std::vector<std::string>{xvfb, "-displayfd", "3", "-noreset", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
        std::vector<std::string>{}, fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The server writes its display number and a newline once it listens.
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    if (number.find('\n') != std::string::npos) mDisplay.assign(":").append(number, 0, number.find('\n'));
}

int Xvfb::tool(std::vector<std::string> argv, std::string* out) const { return runTool(std::move(argv), {env()}, out); }

}  // namespace livetest
