#pragma once
// A picture saved as PNG through OutputFile (whole or not at all).
// [main thread]
#include <cairo.h>

#include <string>

namespace lumo::host {

// The surface encoded as PNG; "" when it is empty or cannot be encoded.
std::string pngBytes(cairo_surface_t* surface);

// Throws HostError naming the path.
void writePngFile(const std::string& path, cairo_surface_t* surface);

}  // namespace lumo::host
