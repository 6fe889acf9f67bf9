#include "PngCodec.h"

#include <string>

namespace appkit_internal {
namespace {
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

Ref<NSData> encodePNG(cairo_surface_t* surface) {
    if (!surface || cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0)
        return nullptr;
    std::string bytes;
    if (cairo_surface_write_to_png_stream(surface, appendToString, &bytes) != CAIRO_STATUS_SUCCESS) return nullptr;
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

}  // namespace appkit_internal
