#include "Subprocess.h"

#include "TestFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace hosttest {
namespace {

}  // namespace

RunResult runTuner(const std::vector<std::string>& args, const std::string& workingFolder) {
    std::string outPath = (std::filesystem::temp_directory_path() / "lumo-host-test-out-XXXXXX").string();
    std::string errPath = (std::filesystem::temp_directory_path() / "lumo-host-test-err-XXXXXX").string();
    int outFd = ::mkstemp(outPath.data()), errFd = ::mkstemp(errPath.data());
    RunResult result;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv;
        std::string program = LUMO_TUNER_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::close(outFd);
    ::close(errFd);
    result.out = readText(outPath);
    result.err = readText(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return result;
}

}  // namespace hosttest
