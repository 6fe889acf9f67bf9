#pragma once
#include <cstddef>

namespace plist {
// Deeper nesting than any real file has; keeps the recursive reader and writer
// far from the end of the stack, sanitizers included.
constexpr size_t kMaxDepth = 256;
constexpr size_t kMaxTextBytes = size_t(64) << 20;
}  // namespace plist
