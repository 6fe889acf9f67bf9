#pragma once
// A picture saved as PNG through OutputFile (whole or not at all).
// [main thread]
#include <cairo.h>

#include <string>

namespace lumo::host {

// Throws HostError naming the path.
void writePngFile(const std::string& path, cairo_surface_t* surface);

}  // namespace lumo::host
