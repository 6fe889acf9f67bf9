#pragma once
// The system log. There are no levels. By default each message goes to stderr as
// "<program>: <message>"; a host or a test may install its own sink.
// [any thread] but the render thread.
#include <functional>
#include <string>

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));  // %@ not accepted here: pass text
void NSLogString(const std::string& message);

namespace Log {
using Sink = std::function<void(const std::string& message)>;
// Returns the previous sink. An empty sink restores the default.
Sink setSink(Sink sink);
}  // namespace Log
