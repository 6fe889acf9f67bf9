/*
 * Formats through NSString and copies out its UTF-8 text, or gives an empty string if no NSString
 * results.
 */
#include "Formatted.h"

#include "foundation/String.h"

#include <cstdarg>

namespace lumo::host {

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Ref<NSString> text = NSString::stringWithFormatV(format, args);
    va_end(args);
    return text ? text->UTF8String() : std::string();
}

}  // namespace lumo::host
