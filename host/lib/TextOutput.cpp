#include "TextOutput.h"

#include "HostError.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <unistd.h>

namespace lumo::host {
namespace {

[[noreturn]] void writeFailed(std::FILE* out, int err) {
    const char* name = out == stdout ? "standard output" : "output";
    if (err == 0) throw HostError(std::string(name) + ": write failed");
    throw systemError(name, "write failed", err);
}

// The reason of the first failure: a stream that failed earlier keeps
// failing, whatever the later calls return.
int gFirstError = 0;
bool gStdoutClosed = false;

void check(std::FILE* out, bool failed) {
    const int err = errno;
    if (failed && gFirstError == 0) gFirstError = err;
    if (failed || std::ferror(out)) writeFailed(out, err != 0 ? err : gFirstError);
}

}  // namespace

void printTo(std::FILE* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    errno = 0;
    const int n = std::vfprintf(out, format, args);
    va_end(args);
    check(out, n < 0);
}

void putTo(std::FILE* out, std::string_view text) {
    errno = 0;
    check(out, std::fwrite(text.data(), 1, text.size(), out) != text.size());
}

void flushTo(std::FILE* out) {
    errno = 0;
    check(out, std::fflush(out) != 0);
}

void closeStandardOutput() {
    flushTo(stdout);
    errno = 0;
    gStdoutClosed = true;
    // A descriptor's last close can report what the writes did not (NFS, fuse).
    if (std::fclose(stdout) != 0) writeFailed(stdout, errno);
}

void flushBeforeError() {
    if (!gStdoutClosed) std::fflush(stdout);
}

void reportOutputFailures() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace lumo::host
