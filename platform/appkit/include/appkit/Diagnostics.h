#pragma once
// The beep and the assertion handler.
#include "foundation/Foundation.h"
#include <functional>

// [any thread] Counts every beep for the process; calls the hook, if any.
void NSBeep();
namespace Beep {
uint64_t count();
using Hook = std::function<void()>;
Hook setHook(Hook hook);  // answers the previous hook; empty: none
}  // namespace Beep

// What an assertion failure reports.
struct NSAssertionFailure {
    std::string method;       // "-[Class selector]" or the function's name
    std::string object;       // the object's class name, "(null)" for none
    std::string file;
    long line = 0;
    std::string description;
    // "*** Assertion failure in -[Class selector], file:line description"
    std::string report() const;
};

class NSAssertionHandler : public NSObject {
public:
    // [main thread] The handler in force (the standard one unless replaced).
    static NSAssertionHandler* currentHandler();
    // Retains the handler; nullptr puts the standard one back. [main thread]
    static void setCurrentHandler(NSAssertionHandler* handler);

    // The selector is the method's name ("iaTuningChanged:"); the method is
    // reported as -[<object's class> <selector>].
    void handleFailureInMethod(std::string_view selector, const NSObject* object,
                               std::string_view fileName, long line, std::string_view description);
    void handleFailureInMethod(std::string_view selector, const NSObject* object,
                               const NSString* fileName, long line, const NSString* description);
    void handleFailureInFunction(std::string_view function, std::string_view fileName, long line,
                                 std::string_view description);

    const char* className() const override;

protected:
    // The standard behaviour: NSLog the report, then throw
    // NSException("NSInternalInconsistencyException", description).
    // A replacement may record, log or throw differently.
    virtual void handleFailure(const NSAssertionFailure& failure);
};
