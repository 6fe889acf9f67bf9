#pragma once
// Ctrl-C, SIGTERM and SIGHUP, the same for every command: the first one asks
// the work to stop. File analysis stops at the next slice, so every temporary
// file is discarded by the code that made it and existing outputs stay as they
// were; live tuning ends its run loop and finishes as at its end (summary,
// saved state). A second signal ends the program at once, after removing the
// temporary names registered here. The exit code is 128 + the signal's number
// (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
#include "HostError.h"

namespace lumo::host {

// [main thread] Installs the handlers; call once, before any work. `wake`, when
// given, is called from the handler at the first signal (so it must be
// async-signal-safe): live ends its run loop with it.
void installInterruptionHandlers(void (*wake)() = nullptr);

// [any thread] The signal that asked the work to stop and that the work has
// not accepted, or 0.
int pendingInterruption();

// [main thread] The work ends here because of the pending signal and finishes
// its outputs rather than discarding them: later checks let them through. The
// signal, or 0 when none came.
int acceptInterruption();

// [main thread] Throws the one-line HostError of an interruption when one is pending.
void stopIfInterrupted();

// The error an interruption ends the program with: "interrupted by SIGINT; "
// and what became of the outputs.
HostError interruptionError(int signal, const std::string& outputs = "outputs left as they were");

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
