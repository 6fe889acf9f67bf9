#pragma once
// Writes a whole file or nothing: a temporary file beside the target, then rename.
#include <string>
#include <string_view>

namespace appkit_internal {
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error);
}
