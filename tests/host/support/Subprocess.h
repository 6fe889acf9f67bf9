#pragma once
// Runs lumo-tuner as a child process and collects what it said.
#include <string>
#include <vector>

namespace hosttest {

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

RunResult runTuner(const std::vector<std::string>& args, const std::string& workingFolder = "");

}  // namespace hosttest
