#pragma once
// Saving a cairo image surface as a PNG file.
// [any thread]; one surface per call.
#include <cairo.h>
#include <string>

namespace appkit_internal {
// Written atomically (NSData::writeToFile). false, with a reason, when the
// surface is empty, cannot be encoded or cannot be written.
bool writePNG(cairo_surface_t* surface, const std::string& path, std::string* error);
}  // namespace appkit_internal
