/*
 * Counts beeps and passes them to a replaceable hook, and turns failed assertions into a logged
 * report and an exception. The handleFailureIn functions gather the details in an
 * NSAssertionFailure and end in handleFailure(), which logs and throws. The handler in use is the
 * one last set, or a shared standard one while the slot is empty.
 */
#include "appkit/Diagnostics.h"

#include "appkit/ClassRegistry.h"

#include <atomic>
#include <mutex>

namespace {
// relaxed: a tally that orders nothing else.
std::atomic<uint64_t> gBeeps{0};
std::mutex gHookMutex;
Beep::Hook gHook;

// [main thread]
Ref<NSAssertionHandler>& currentSlot() {
    static Ref<NSAssertionHandler> slot;
    return slot;
}
NSAssertionHandler* standardHandler() {
    static NSAssertionHandler* h = make<NSAssertionHandler>().leak();  // lives for the process
    return h;
}
}  // namespace

void NSBeep() {
    gBeeps.fetch_add(1, std::memory_order_relaxed);
    // Copied under the lock and called outside it, so that a hook may itself call setHook()
    // without deadlocking.
    Beep::Hook hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gHook;
    }
    if (hook) hook();
}

namespace Beep {
uint64_t count() { return gBeeps.load(std::memory_order_relaxed); }
Hook setHook(Hook hook) {
    std::lock_guard lock(gHookMutex);
    std::swap(gHook, hook);
    // After the swap this is the previous hook, which the caller can keep and put back later.
    return hook;
}
}  // namespace Beep

std::string NSAssertionFailure::report() const {
    std::string r = "*** Assertion failure in " + method + ", " + file + ":" + std::to_string(line);
    if (!description.empty()) r += " " + description;
    return r;
}

NSAssertionHandler* NSAssertionHandler::currentHandler() {
    Ref<NSAssertionHandler>& slot = currentSlot();
    return slot ? slot.get() : standardHandler();
}

void NSAssertionHandler::setCurrentHandler(NSAssertionHandler* handler) {
    currentSlot() = Ref<NSAssertionHandler>::retain(handler);
}

void NSAssertionHandler::handleFailureInMethod(std::string_view selector, const NSObject* object,
                                               std::string_view fileName, long line, std::string_view description) {
    NSAssertionFailure f;
    f.object = ClassRegistry::classNameOf(object);
    // Reads like "-[NSControl setFont:]"; a null object gives "-[(null) setFont:]".
    f.method = "-[" + f.object + " " + std::string(selector) + "]";
    f.file = std::string(fileName);
    f.line = line;
    f.description = std::string(description);
    handleFailure(f);
}

// A null string becomes an empty view. With an empty description the report ends after the line
// number.
void NSAssertionHandler::handleFailureInMethod(std::string_view selector, const NSObject* object,
                                               const NSString* fileName, long line, const NSString* description) {
    handleFailureInMethod(selector, object, fileName ? fileName->view() : std::string_view(), line,
                          description ? description->view() : std::string_view());
}

void NSAssertionHandler::handleFailureInFunction(std::string_view function, std::string_view fileName, long line,
                                                 std::string_view description) {
    NSAssertionFailure f;
    f.method = std::string(function);
    f.object = "(null)";
    f.file = std::string(fileName);
    f.line = line;
    f.description = std::string(description);
    handleFailure(f);
}

// Does not return. The log comes first because the exception carries only the description, not the
// method, file and line.
void NSAssertionHandler::handleFailure(const NSAssertionFailure& failure) {
    NSLogString(failure.report());
    throw NSException("NSInternalInconsistencyException", failure.description);
}

const char* NSAssertionHandler::className() const { return "NSAssertionHandler"; }
