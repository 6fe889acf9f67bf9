/*
 * Encodes a cairo surface into memory first and hands the finished bytes to NSData for writing, so
 * a failed encoding never reaches the file at the path.
 */
#include "PngCodec.h"

#include "foundation/Collections.h"

namespace appkit_internal {
namespace {
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

bool writePNG(cairo_surface_t* surface, const std::string& path, std::string* error) {
    std::string bytes;
    // The tests run left to right, so cairo is not asked to encode a null or zero-sized surface.
    if (!surface || cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0 ||
        cairo_surface_write_to_png_stream(surface, appendToString, &bytes) != CAIRO_STATUS_SUCCESS) {
        if (error) *error = path + ": cannot encode the picture as PNG";
        return false;
    }
    return NSData::dataWithBytes(bytes.data(), bytes.size())->writeToFile(path, error);
}

}  // namespace appkit_internal
