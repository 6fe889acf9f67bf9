#pragma once
// printf-style text through the platform's formats, which write the decimal
// point whatever locale the process has set: the JSON lines, picture names and
// descriptions read the same in every host that uses this library.
// [any thread]; no shared state.
#include <string>

namespace lumo::host {

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lumo::host
