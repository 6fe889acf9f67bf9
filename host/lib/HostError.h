#pragma once
// What the host's work throws when it cannot go on: one line for people and
// the exit code the command line ends with (2 for bad usage, 1 otherwise).
#include <cstring>
#include <stdexcept>
#include <string>

namespace lumo::host {

enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message, int exitCode = kExitFailure)
        : std::runtime_error(message), mExitCode(exitCode) {}
    int exitCode() const { return mExitCode; }

private:
    int mExitCode;
};

inline HostError usageError(const std::string& message) { return HostError(message, kExitUsage); }

// "PATH: WHAT (the system's reason)" for a call that failed with `err` (an errno).
inline HostError systemError(const std::string& path, const std::string& what, int err) {
    return HostError(path + ": " + what + " (" + std::strerror(err) + ")");
}

}  // namespace lumo::host
