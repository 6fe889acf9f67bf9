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
