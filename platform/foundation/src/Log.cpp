#include "foundation/Log.h"

#include "Files.h"
#include "Format.h"

#include <mutex>
#include <unistd.h>

namespace {

std::mutex& sinkLock() {
    static auto* m = new std::mutex();  // outlives static destruction: logging at exit works
    return *m;
}
Log::Sink& sink() {
    static auto* s = new Log::Sink();
    return *s;
}

void writeToStderr(const std::string& message) {
    std::string line = program_invocation_short_name;
    line += ": ";
    line += message;
    line += '\n';
    // One write, so lines from several threads or processes do not interleave.
    files::writeAll(STDERR_FILENO, line);
}

}  // namespace

void NSLogString(const std::string& message) {
    Log::Sink current;
    {
        std::lock_guard<std::mutex> g(sinkLock());
        current = sink();
    }
    // Called outside the lock: a sink may log itself.
    if (current) current(message);
    else writeToStderr(message);
}

void NSLog(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string message = format::formatV(format, ap);
    va_end(ap);
    NSLogString(message);
}

namespace Log {
Sink setSink(Sink s) {
    std::lock_guard<std::mutex> g(sinkLock());
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

Capture::Capture() : mLines(std::make_shared<std::vector<std::string>>()) {
    mPrevious = setSink([lines = mLines](const std::string& m) { lines->push_back(m); });
}

Capture::~Capture() { setSink(std::move(mPrevious)); }
}  // namespace Log
