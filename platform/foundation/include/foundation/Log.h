#pragma once
// The system log. There are no levels. By default each message goes to stderr as
// "<program>: <message>"; a host or a test may install its own sink.
// [any thread] but the render thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));  // %@ not accepted here: pass text
// [any thread] but the render thread
void NSLogString(const std::string& message);

namespace Log {
using Sink = std::function<void(const std::string& message)>;
// Returns the previous sink. An empty sink restores the default.
Sink setSink(Sink sink);

// [main thread] While it lives, the log's lines are kept here instead of going
// to the sink it replaces, which it puts back. Lines are appended unlocked:
// for work that logs on the capturing thread.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<std::string>& lines() const { return *mLines; }

private:
    std::shared_ptr<std::vector<std::string>> mLines;  // shared with the sink, which may outlive a call
    Sink mPrevious;
};
}  // namespace Log
