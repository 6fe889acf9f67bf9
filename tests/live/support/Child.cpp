/*
 * Runs a program with its stdout and stderr sent to two temporary files, which the parent rereads
 * whole whenever it looks for text. The constructor forks and execs; after that, running() is
 * where an exit is noticed and its code stored in mExit, and the waits are loops around it. The
 * destructor ends a child that still runs and removes both files, so output must be read before
 * then.
 */
#include "Child.h"

#include "TestFiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace livetest {
namespace {

std::string tempFile(const char* what) {
    std::string path = (std::filesystem::temp_directory_path() / (std::string("lumo-live-") + what + "-XXXXXX")).string();
    int fd = ::mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("mkstemp");
    ::close(fd);
    return path;
}

constexpr auto kPoll = std::chrono::milliseconds(10);

}  // namespace

Child::Child(std::vector<std::string> argv, const std::vector<std::string>& env, int fd3)
    : mOutPath(tempFile("out")), mErrPath(tempFile("err")) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // The names are compared with their '=' included, so an added "PATH=/x" replaces
        // "PATH=/bin" but leaves "PATHS=1" alone.
        for (const std::string& add : env)
            if (entry.substr(0, entry.find('=') + 1) == add.substr(0, add.find('=') + 1)) replaced = true;
        if (!replaced) environment.push_back(entry);
    }
    for (const std::string& add : env) environment.push_back(add);
    // These arrays point into the strings of argv and environment, so neither may change from here
    // to execve. They are built before the fork, which leaves the child little more than system
    // calls to make.
    std::vector<char*> args, envp;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    mPid = ::fork();
    if (mPid < 0) throw std::runtime_error("fork");
    if (mPid == 0) {
        // A test killed by its timeout takes its servers and clients with it;
        // an orphaned server would keep its pool name and catch the next test.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that.
        if (::getppid() != parent) ::_exit(127);
        int out = ::open(mOutPath.c_str(), O_WRONLY | O_TRUNC);
        int err = ::open(mErrPath.c_str(), O_WRONLY | O_TRUNC);
        int none = ::open("/dev/null", O_RDONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::dup2(none, 0);
        if (fd3 >= 0) ::dup2(fd3, 3);
        ::setpgid(0, 0);  // signals to the test's own group do not reach it
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
}

Child::~Child() {
    // Politely first: a JACK client killed outright keeps its server waiting
    // for it for seconds.
    if (mPid > 0 && running()) {
        ::kill(mPid, SIGTERM);
        if (!wait(5)) {
            ::kill(mPid, SIGKILL);
            int status = 0;
            ::waitpid(mPid, &status, 0);
        }
    }
    ::unlink(mOutPath.c_str());
    ::unlink(mErrPath.c_str());
}

std::string Child::out() const { return hosttest::readBytes(mOutPath); }
std::string Child::err() const { return hosttest::readBytes(mErrPath); }

// Reaps the child at most once: the first call that finds it ended stores the code, and later
// calls return early. An exit with 3 gives 3, a death by SIGKILL (9) gives 137.
bool Child::running() {
    if (mExit) return false;
    int status = 0;
    pid_t r = ::waitpid(mPid, &status, WNOHANG);
    if (r == mPid) {
        mExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

bool Child::waitFor(std::string (Child::*stream)() const, const std::string& text, double timeoutSeconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if ((this->*stream)().find(text) != std::string::npos) return true;
        // The child may have written the text and ended after the read above, so its output is
        // searched once more.
        if (!const_cast<Child*>(this)->running()) return (this->*stream)().find(text) != std::string::npos;
        std::this_thread::sleep_for(kPoll);
    }
    return false;
}

std::optional<int> Child::wait(double timeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // The child is checked before the clock, so one that has already ended gives its code even
    // with a timeout of 0.
    while (running()) {
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
    return mExit;
}

void Child::signal(int sig) const {
    // Once reaped, the pid may belong to another process, so nothing is sent.
    if (!mExit) ::kill(mPid, sig);
}

std::string uniqueName(const std::string& prefix) {
    static std::atomic<int> counter{0};
    return prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

int runTool(std::vector<std::string> argv, const std::vector<std::string>& env, std::string* out) {
    argv[0] = programPath(argv[0]);
    if (argv[0].empty()) return -1;
    Child child(argv, env);
    std::optional<int> code = child.wait(15);
    // Read while child still exists, since its destructor deletes the files; after a timeout this
    // is the output so far.
    if (out) *out = child.out();
    return code.value_or(-1);
}

std::string programPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return "";
}

}  // namespace livetest
