#pragma once
// A child process for the live tests: its output goes to files that the test
// polls, every wait has a timeout, and a child still running when the test
// ends is killed.
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace livetest {

class Child {
public:
    // argv[0] is the program's path; `env` adds or replaces NAME=VALUE entries;
    // `fd3`, when given, becomes the child's descriptor 3.
    Child(std::vector<std::string> argv, const std::vector<std::string>& env = {}, int fd3 = -1);
    ~Child();  // SIGTERM (SIGKILL after 5 s) and reap, unless it already ended
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return mPid; }
    std::string out() const;
    std::string err() const;
    // Polls stdout until it holds `text`; false on timeout or when the child ended first.
    bool waitForOutput(const std::string& text, double timeoutSeconds) const {
        return waitFor(&Child::out, text, timeoutSeconds);
    }
    // The same on stderr.
    bool waitForError(const std::string& text, double timeoutSeconds) const {
        return waitFor(&Child::err, text, timeoutSeconds);
    }
    // The exit code (128 + signal when killed by one); nullopt on timeout.
    std::optional<int> wait(double timeoutSeconds);
    void signal(int sig) const;
    bool running();

private:
    bool waitFor(std::string (Child::*stream)() const, const std::string& text, double timeoutSeconds) const;

    pid_t mPid = -1;
    std::optional<int> mExit;
    std::string mOutPath, mErrPath;
};

// A unique name for a server or a folder in this test run: prefix-pid-counter.
std::string uniqueName(const std::string& prefix);
// Runs a program found on PATH (argv[0] is its name) to its end, for at most
// 15 seconds; its exit code (-1 when missing or too slow), stdout in `out`.
int runTool(std::vector<std::string> argv, const std::vector<std::string>& env, std::string* out = nullptr);
// A program found on PATH ("" when missing).
std::string programPath(const std::string& name);

}  // namespace livetest
