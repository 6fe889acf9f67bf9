#pragma once
// Text for a stream (standard output: readings, tables, help). A write that
// fails there fails the run, so every call checks and throws HostError with
// one line ("standard output: write failed (No space left on device)").
// [main thread]
#include <cstdio>
#include <string_view>

namespace lumo::host {

void printTo(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void putTo(std::FILE* out, std::string_view text);
void flushTo(std::FILE* out);
// The last of standard output: flushed and closed, both checked. Nothing is
// written to it afterwards.
void closeStandardOutput();
// What standard output holds goes out before an error line on stderr; unchecked,
// as the error line says what failed.
void flushBeforeError();

// Standard output is not a file a process may be stopped for: a full file
// system, a closed pipe or a file size limit (SIGPIPE and SIGXFSZ ignored)
// makes the write fail, and the failure is reported. Call once, first.
void reportOutputFailures();

}  // namespace lumo::host
