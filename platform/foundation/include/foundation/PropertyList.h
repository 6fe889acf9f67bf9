#pragma once
// Property lists in the OpenStep text notation:
//   dictionary  { key = value; ... }     array  ( a, b, ... )
//   string      bare-word or "quoted \" \\ \n \t \U20ac \101 (octal)"
//   data        <0fbd 7788>
//   comments    // to end of line, /* ... */
// All OpenStep scalars are strings. To keep numbers typed in saved state, the
// reader and writer also take GNUstep's typed forms: <*I-12> integer,
// <*R440.5> real, <*BY>/<*BN> bool.
// [any thread]; no shared state.
#include "foundation/Collections.h"

struct PropertyListError {
    size_t line = 0;       // 1-based; 0 when not about a place in the text
    size_t column = 0;
    std::string message;   // one line, for people
};

namespace PropertyList {

// [any thread] Parses text (UTF-8). nullptr, and the error filled when asked for, when the
// text is not exactly one property list (trailing junk is an error). Depth and
// size are bounded so hostile input cannot exhaust the stack.
Ref<NSObject> parse(std::string_view utf8, PropertyListError* error = nullptr);

// Decodes a file's bytes as text: UTF-8 (with or without BOM), or UTF-16 with a
// BOM, or UTF-16 without one (order decided by the zero bytes of ASCII text,
// big-endian when undecidable). Then parses.
Ref<NSObject> parseBytes(const void* bytes, size_t length, PropertyListError* error = nullptr);
Ref<NSObject> parseFile(const std::string& path, PropertyListError* error = nullptr);

// Writes any tree of NSString, NSNumber (typed form), NSData, NSArray,
// NSDictionary as indented UTF-8 text that parse() reads back equal.
// Throws NSException for an object of another kind.
std::string write(const NSObject* root);

// Atomic write (temporary file, then rename): never leaves half a file.
// false, with errno-style text in *error, on failure.
bool writeFile(const NSObject* root, const std::string& path, std::string* error = nullptr);

}  // namespace PropertyList
