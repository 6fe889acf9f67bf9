#include "JackServer.h"

#include <cstdio>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace livetest {
namespace {

constexpr int kPoolSize = 4;  // of JACK's eight; the rest stay for everyone else
constexpr double kWaitForSlotSeconds = 120;
constexpr double kStartSeconds = 10;

// Server names are the machine's, whatever TMPDIR says for this process: the
// locks that hand them out live in the one folder every process shares.
std::string lockPath(const std::string& name) { return "/tmp/" + name + ".lock"; }

// Servers starting at the same moment race for JACK's table: one at a time.
class StartLock {
public:
    StartLock() : mFd(::open(lockPath("lumo-test-jack-start").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (mFd >= 0) ::flock(mFd, LOCK_EX);
    }
    ~StartLock() {
        if (mFd >= 0) ::close(mFd);
    }

private:
    int mFd;
};

}  // namespace

JackServer::JackServer(int sampleRate, int periodFrames) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitForSlotSeconds);
    while (mSlotLock < 0 && std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < kPoolSize && mSlotLock < 0; ++i) {
            const std::string name = "lumo-test-jack-" + std::to_string(i);
            int fd = ::open(lockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            std::string said;
            // A server still answering under a free name was left by a run that
            // was killed: that name stays out of use.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                (runTool({"jack_wait", "-s", name, "-c"}, {}, &said) != 0 || said.rfind("running", 0) != 0)) {
                mSlotLock = fd;
                mName = name;
            } else {
                ::close(fd);
            }
        }
        if (mSlotLock < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (mSlotLock >= 0) mStarted = start(sampleRate, periodFrames);
}

JackServer::~JackServer() {
    stop(SIGTERM);
    if (mSlotLock >= 0) ::close(mSlotLock);
}

// JACK's table is the machine's: while other programs' servers fill it, jackd
// ends at once ("Too many servers already active"); it is tried again until
// a place frees or the wait for a slot runs out.
bool JackServer::start(int sampleRate, int periodFrames) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitForSlotSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (startOnce(sampleRate, periodFrames)) return true;
        if (mJackd && mJackd->err().find("Too many servers") == std::string::npos) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

bool JackServer::startOnce(int sampleRate, int periodFrames) {
    const std::string jackd = programPath("jackd");
    if (jackd.empty()) return false;
    StartLock one;
    mJackd = std::make_unique<Child>(std::vector<std::string>{jackd, "--no-realtime", "-n", mName, "-d", "dummy",
                                                              "-r", std::to_string(sampleRate), "-p",
                                                              std::to_string(periodFrames)},
                                     std::vector<std::string>{"JACK_NO_AUDIO_RESERVATION=1"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStartSeconds);
    while (std::chrono::steady_clock::now() < end && mJackd->running()) {
        std::string said;
        // jack_wait -c answers 0 either way and says "running" or "not running".
        if (tool({"jack_wait", "-c"}, &said) == 0 && said.rfind("running", 0) == 0) {
            // Ours, not another of that name that answered while ours gave up.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return mJackd->running();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    mJackd->wait(1);  // its last words (the reason it ended) are in err()
    return false;
}

void JackServer::stop(int signal) {
    if (!mJackd) return;
    if (mJackd->running()) {
        mJackd->signal(signal);
        if (!mJackd->wait(10)) mJackd->signal(SIGKILL);
        mJackd->wait(5);
    }
    mJackd.reset();
}

bool JackServer::restart(int signal, int sampleRate, int periodFrames, double downSeconds) {
    stop(signal);
    std::this_thread::sleep_for(std::chrono::duration<double>(downSeconds));
    mStarted = mSlotLock >= 0 && start(sampleRate, periodFrames);
    return mStarted;
}

int JackServer::tool(std::vector<std::string> argv, std::string* out) const { return runTool(std::move(argv), {env()}, out); }

ToneOnJack::ToneOnJack(int rate, int period, double hz) : server(rate, period) {
    if (!server.started()) return;
    char frequency[32];
    std::snprintf(frequency, sizeof frequency, "%.9g", hz);
    tone = std::make_unique<Child>(std::vector<std::string>{LUMO_TEST_TONE_PATH, "tone", frequency},
                                   std::vector<std::string>{server.env()});
    ready = tone->waitForOutput("ready", 10);
}

}  // namespace livetest
