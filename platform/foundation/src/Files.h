#pragma once
// Whole files in and out, for data, text and property lists.
// [any thread] but the render thread.
#include <string>
#include <string_view>

namespace files {

// false when the file cannot be read or is larger than maxBytes.
bool readFile(const std::string& path, std::string& out, size_t maxBytes);

// Every byte to the descriptor, writing again after a partial write or a
// signal; false on an error.
bool writeAll(int fd, std::string_view bytes);

// Written beside the target, then renamed over it: the file is whole or left as
// it was, never half written. false, with "<path>: cannot …: <reason>" in
// *error, on failure; no temporary file is left behind.
bool writeAtomically(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace files
