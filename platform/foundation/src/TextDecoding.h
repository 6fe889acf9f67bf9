#pragma once
// Bytes to UTF-8 text, for strings read from files and for property lists.
// [pure]
#include "foundation/String.h"

#include <string>

namespace text {

enum class Utf16Order { Big, Little };

// UTF-16 without a byte-order mark: ASCII-heavy text has a zero in the high byte
// of most units, so the side with more zero bytes is the high side. Equal counts
// (including none) give big-endian, the order of the format's definition.
Utf16Order guessUtf16Order(const unsigned char* bytes, size_t length);

// false when the bytes are not valid text in that encoding. A byte-order mark
// that agrees with the encoding is dropped.
bool decode(const void* bytes, size_t length, NSStringEncoding encoding, std::string& out);

// For files whose encoding is not told: UTF-8 with a BOM, UTF-16 with a BOM,
// UTF-16 without one when there are zero bytes, else UTF-8.
bool decodeDetected(const void* bytes, size_t length, std::string& out);

}  // namespace text
