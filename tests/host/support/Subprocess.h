#pragma once
// Runs lumo-tuner as a child process and collects what it said.
#include <string>
#include <sys/types.h>
#include <vector>

namespace hosttest {

struct RunResult {
    int exitCode = -1;
    std::string out, err;
    long peakKilobytes = 0;  // the program's largest resident set
};

RunResult runTuner(const std::vector<std::string>& args, const std::string& workingFolder = "");

// Standard output that cannot take what is written: a full device, a pipe
// whose reader is gone, a file under a size limit (RLIMIT_FSIZE, which also
// caps every other file the program writes). RunResult::out holds what the
// capped file got.
struct OutputSink {
    enum class Kind { File, FullDevice, ClosedPipe, CappedFile } kind = Kind::File;
    long capBytes = 0;
    const char* name = "file";
};
// As runTuner, into `sink`, with `env` (NAME=VALUE) added to the environment.
RunResult runTunerInto(const OutputSink& sink, const std::vector<std::string>& args,
                       const std::string& workingFolder = "", const std::vector<std::string>& env = {});

// The lines of what a program said (each ends in '\n').
long lineCount(const std::string& text);

// A lumo-tuner that keeps running while the test writes to its standard input.
class RunningTuner {
public:
    explicit RunningTuner(const std::vector<std::string>& args, const std::string& workingFolder = "");
    ~RunningTuner();  // kills it if still running
    RunningTuner(const RunningTuner&) = delete;
    RunningTuner& operator=(const RunningTuner&) = delete;

    bool feed(const std::string& bytes);  // false once the program stopped reading
    void signal(int number);
    RunResult finish();  // closes its standard input and waits for it

private:
    pid_t mPid = -1;
    int mInput = -1;
    std::string mOutPath, mErrPath;
    bool mDone = false;
};

}  // namespace hosttest
