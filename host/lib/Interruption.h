#pragma once
// Ctrl-C, SIGTERM and SIGHUP during the host's work: the first one asks the
// work to stop at the next slice, so every temporary file is discarded by the
// code that made it and existing outputs stay as they were; a second one ends
// the program at once, after removing the temporary names registered here.
// The exit code is 128 + the signal's number (130 for SIGINT, 143 for SIGTERM).
#include "HostError.h"

namespace lumo::host {

// [main thread] Installs the handlers; call once, before any work.
void installInterruptionHandlers();

// [any thread] The signal that asked the work to stop, or 0.
int pendingInterruption();

// [main thread] Throws the one-line HostError of an interruption when one is pending.
void stopIfInterrupted();

// The error an interruption ends the program with.
HostError interruptionError(int signal);

// [main thread] Names of temporary files that exist for a moment under a name
// (a fallback where unnamed files are not available). A second signal unlinks
// what is registered. Registration fails quietly when the table is full or the
// name too long; the code that made the file still removes it itself.
class TemporaryName {
public:
    explicit TemporaryName(const char* path);
    ~TemporaryName();
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

private:
    int mSlot = -1;
};

}  // namespace lumo::host
