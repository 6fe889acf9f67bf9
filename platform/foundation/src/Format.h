#pragma once
// The printf engine behind stringWithFormat and NSLog: C conversions under the
// "C" locale, plus %@ and %C.
// [any thread] but the render thread (allocates).
#include <cstdarg>
#include <string>

namespace format {
// [any thread]; not the render thread (allocates)
std::string formatV(const char* format, va_list args);
}
