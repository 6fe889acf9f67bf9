#pragma once
// Failures inside the kit and the unit travel as exceptions and become a
// status at the entry points.
// [any thread]
#include "audiounit/AudioUnit.h"
#include <exception>

class CAXException : public std::exception {
public:
    CAXException(const char* operation, OSStatus error) : mOperation(operation), mError(error) {}
    const char* what() const noexcept override { return mOperation ? mOperation : "CAXException"; }
    OSStatus GetError() const { return mError; }

private:
    const char* mOperation;
    OSStatus mError;
};

[[noreturn]] inline void ThrowStatus(OSStatus error, const char* operation = nullptr) {
    throw CAXException(operation, error);
}
inline void ThrowIfError(OSStatus error, const char* operation = nullptr) {
    if (error != noErr) throw CAXException(operation, error);
}

// Call only inside a catch block. A CAXException gives its code, out of memory
// -108, a thrown 32-bit status itself, a thrown 16-bit status sign-extended,
// anything else -1.
OSStatus StatusFromCurrentException() noexcept;
