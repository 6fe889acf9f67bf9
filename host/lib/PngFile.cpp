/*
 * Encodes a cairo surface to PNG in memory and hands the bytes to the file writer once the
 * encoding has succeeded.
 */
#include "PngFile.h"

#include "HostError.h"
#include "OutputFile.h"

namespace lumo::host {
namespace {

// Cairo may deliver the PNG in several pieces; each is appended to the string that pngBytes passes
// as closure.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string pngBytes(cairo_surface_t* surface) {
    std::string bytes;
    if (!surface || cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0 ||
        cairo_surface_write_to_png_stream(surface, appendToString, &bytes) != CAIRO_STATUS_SUCCESS)
        return "";
    // Reached after a complete encoding; a failure above returns "" and discards any partial
    // bytes.
    return bytes;
}

void writePngFile(const std::string& path, cairo_surface_t* surface) {
    const std::string bytes = pngBytes(surface);
    if (bytes.empty()) throw HostError(path + ": cannot encode the picture as PNG");
    writeOutputFile(path, bytes);
}

}  // namespace lumo::host
