#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace lumo::host {
namespace {

constexpr int kSlots = 32;
constexpr size_t kNameBytes = 4096;

// Lock-free because the handler reads them: a name is complete before its
// slot is published (release), and the handler acquires the flag.
char gNames[kSlots][kNameBytes];
std::atomic<bool> gUsed[kSlots];
volatile std::sig_atomic_t gPending = 0;
std::atomic<bool> gAccepted{false};
void (*gWake)() = nullptr;

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void onSignal(int signal) {
    if (gPending == 0) {
        gPending = signal;
        if (gWake) gWake();
        return;
    }
    // The second request: no more waiting for the work to notice.
    for (int i = 0; i < kSlots; ++i)
        if (gUsed[i].load(std::memory_order_acquire)) ::unlink(gNames[i]);
    static const char kLine[] = "lumo-tuner: interrupted again; stopped at once\n";
    ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)ignored;
    ::_exit(128 + signal);
}

}  // namespace

void installInterruptionHandlers(void (*wake)()) {
    gWake = wake;
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read from a pipe that waits for data returns, so the
    // work sees the request.
    action.sa_flags = 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
}

int pendingInterruption() { return gAccepted.load(std::memory_order_relaxed) ? 0 : int(gPending); }

int acceptInterruption() {
    const int signal = gPending;
    if (signal != 0) gAccepted.store(true, std::memory_order_relaxed);
    return signal;
}

HostError interruptionError(int signal, const std::string& outputs) {
    return HostError(std::string("interrupted by ") + signalName(signal) + (outputs.empty() ? "" : "; " + outputs),
                     128 + signal);
}

void stopIfInterrupted() {
    if (int s = pendingInterruption()) throw interruptionError(s);
}

TemporaryName::TemporaryName(const char* path) {
    if (std::strlen(path) >= kNameBytes) return;
    for (int i = 0; i < kSlots; ++i) {
        if (gUsed[i].load(std::memory_order_relaxed)) continue;
        std::strcpy(gNames[i], path);
        gUsed[i].store(true, std::memory_order_release);
        mSlot = i;
        return;
    }
}

TemporaryName::~TemporaryName() {
    if (mSlot >= 0) gUsed[mSlot].store(false, std::memory_order_release);
}

}  // namespace lumo::host
