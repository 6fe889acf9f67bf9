#pragma once
// TIFF files to and from premultiplied ARGB32 cairo surfaces.
// [any thread]; one file or surface per call.
#include <cairo.h>
#include <string>

namespace appkit_internal {
// nullptr for a missing, unreadable or broken file; libtiff stays silent.
cairo_surface_t* readTIFF(const std::string& path);
// RGBA, 8 bits per sample, associated alpha; false when libtiff fails.
bool encodeTIFF(cairo_surface_t* surface, std::string* out);
}  // namespace appkit_internal
