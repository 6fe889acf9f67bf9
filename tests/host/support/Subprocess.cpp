/*
 * Runs the tuner program as a child process and returns its exit code, output, error text and peak
 * memory. Each run gets two scratch files for its output streams; the child is started on them,
 * then waited for, and the files are read and deleted once it has ended. The one-shot functions do
 * this in a single call, while `RunningTuner` keeps a pipe to the child's standard input open in
 * between, so a test can feed or signal it before `finish()` collects the result.
 */
#include "Subprocess.h"

#include "TestFiles.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hosttest {
namespace {

std::string scratchName(const char* stem) {
    // `mkstemp` creates the file and writes the chosen name over the X's in place. The child
    // relies on the file existing, since it opens it without O_CREAT.
    std::string path = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    ::close(::mkstemp(path.data()));
    return path;
}

// Standard output for a sink: a descriptor of the child's own.
int sinkDescriptor(const OutputSink& sink, const std::string& outPath) {
    // Runs in the child after the fork, so `_exit` and the file size limit below do not touch the
    // test process.
    switch (sink.kind) {
    case OutputSink::Kind::File: return ::open(outPath.c_str(), O_WRONLY);
    // Every write to this device fails with "no space left".
    case OutputSink::Kind::FullDevice: return ::open("/dev/full", O_WRONLY);
    case OutputSink::Kind::ClosedPipe: {
        int fds[2];
        if (::pipe(fds) != 0) ::_exit(126);
        ::close(fds[0]);
        // With the reading end closed, the first write meets a broken pipe.
        return fds[1];
    }
    case OutputSink::Kind::CappedFile: {
        // The limit outlasts `execv` and holds for each file the program writes, not just standard
        // output.
        const rlimit cap{rlim_t(sink.capBytes), rlim_t(sink.capBytes)};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        return ::open(outPath.c_str(), O_WRONLY);
    }
    }
    return -1;
}

// The child's standard input is `input` (or /dev/null when -1).
pid_t spawnTuner(const std::vector<std::string>& args, const std::string& workingFolder, int input, int keep,
                 const std::string& outPath, const std::string& errPath, const OutputSink& sink = {},
                 const std::vector<std::string>& env = {}) {
    pid_t pid = ::fork();
    // The parent leaves here; everything below runs in the child.
    if (pid != 0) return pid;
    // `putenv` keeps the pointer it is given, so each entry needs a copy that is never freed.
    for (const std::string& entry : env) ::putenv(::strdup(entry.c_str()));
    ::dup2(sinkDescriptor(sink, outPath), 1);
    ::dup2(::open(errPath.c_str(), O_WRONLY), 2);
    ::dup2(input >= 0 ? input : ::open("/dev/null", O_RDONLY), 0);
    // A writing end left open in the child would keep its own input from ever reaching end of
    // file.
    if (keep >= 0) ::close(keep);
    ::signal(SIGPIPE, SIG_DFL);  // the test may ignore it; the program starts as from a shell
    // A failed setup shows up as exit code 126 and a failed `execv` as 127, as in a shell.
    if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    std::string program = LUMO_TUNER_PATH;
    argv.push_back(program.data());
    // `execv` wants mutable strings; the pointers stay valid because `copies` does not change
    // after they are taken.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// A program that hangs is killed after a while rather than hanging the test.
RunResult collect(pid_t pid, const std::string& outPath, const std::string& errPath) {
    constexpr int kMostSeconds = 100;
    RunResult result;
    int status = 0;
    struct rusage usage{};
    for (int waited = 0; ::wait4(pid, &status, WNOHANG, &usage) == 0; ++waited) {
        // One poll every 10 ms makes about 100 a second, so 10000 polls are roughly 100 seconds.
        // The wait after the kill blocks, so the child is reaped.
        if (waited == kMostSeconds * 100) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        ::usleep(10000);
    }
    result.peakKilobytes = usage.ru_maxrss;
    // Death by a signal becomes 128 plus its number: a killed hang gives 128 + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readBytes(outPath);
    result.err = readBytes(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return result;
}

}  // namespace

// Counts line ends, so a last line without one is left out: "a\nb" gives 1.
long lineCount(const std::string& text) { return long(std::count(text.begin(), text.end(), '\n')); }

RunResult runTuner(const std::vector<std::string>& args, const std::string& workingFolder) {
    std::string outPath = scratchName("lumo-host-test-out"), errPath = scratchName("lumo-host-test-err");
    return collect(spawnTuner(args, workingFolder, -1, -1, outPath, errPath), outPath, errPath);
}

RunResult runTunerInto(const OutputSink& sink, const std::vector<std::string>& args,
                       const std::string& workingFolder, const std::vector<std::string>& env) {
    std::string outPath = scratchName("lumo-host-test-out"), errPath = scratchName("lumo-host-test-err");
    return collect(spawnTuner(args, workingFolder, -1, -1, outPath, errPath, sink, env), outPath, errPath);
}

RunningTuner::RunningTuner(const std::vector<std::string>& args, const std::string& workingFolder)
    : mOutPath(scratchName("lumo-host-test-out")), mErrPath(scratchName("lumo-host-test-err")) {
    int fds[2];
    // Close-on-exec keeps both ends out of started programs; the child's copy on descriptor 0 does
    // not inherit the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    ::signal(SIGPIPE, SIG_IGN);  // a write after the program stopped reading fails instead
    mPid = spawnTuner(args, workingFolder, fds[0], fds[1], mOutPath, mErrPath);
    ::close(fds[0]);
    mInput = fds[1];
}

RunningTuner::~RunningTuner() {
    // Nothing is left to stop after `finish()`, or when no child was started.
    if (mDone || mPid <= 0) return;
    ::kill(mPid, SIGKILL);
    finish();
}

bool RunningTuner::feed(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take only part of the bytes, so the loop continues from what was written.
        ssize_t n = ::write(mInput, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void RunningTuner::signal(int number) { ::kill(mPid, number); }

RunResult RunningTuner::finish() {
    // Closing the input comes before waiting: a program reading to end of file would otherwise run
    // until the time limit.
    if (mInput >= 0) ::close(mInput);
    mInput = -1;
    mDone = true;
    return collect(mPid, mOutPath, mErrPath);
}

}  // namespace hosttest
