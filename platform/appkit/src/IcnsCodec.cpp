// .icns files as the component's icon is made: entries of a four-character
// type and a big-endian length (header included), the pictures PNG.
#include "appkit/ScreenWindow.h"

#include "ImageSurface.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Each byte is widened to uint32_t before its shift, since a first byte of 0x80 or more would
// overflow an int. The bytes 00 00 01 08 give 264.
uint32_t bigEndian(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct PngReader {
    const unsigned char* data;
    size_t size, at = 0;
    // Cairo calls this repeatedly while decoding. A request is filled whole or refused, and at
    // never passes size, so the subtraction cannot wrap.
    static cairo_status_t read(void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<PngReader*>(closure);
        if (r->size - r->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, r->data + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

Ref<NSImage> imageFromICNSFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "icns", 4) != 0) return nullptr;
    // A file cut short is still scanned as far as it goes.
    const size_t total = std::min<size_t>(bigEndian(bytes.data() + 4), bytes.size());
    for (size_t at = 8; at + 8 <= total;) {
        const size_t length = bigEndian(bytes.data() + at + 4);
        // The length counts the 8-byte header: a smaller one would wrap size below, and 0 would
        // keep the loop in place. Comparing with total - at keeps the entry inside the bytes read.
        if (length < 8 || length > total - at) return nullptr;
        const unsigned char* data = bytes.data() + at + 8;
        const size_t size = length - 8;
        if (size > sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
            PngReader reader{data, size};
            cairo_surface_t* png = cairo_image_surface_create_from_png_stream(&PngReader::read, &reader);
            Ref<NSImage> image;
            // A picture cairo cannot decode leaves image null, and the search goes on with the
            // next entry.
            if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) image = appkit_internal::imageCopyOf(png);
            cairo_surface_destroy(png);
            if (image) return image;
        }
        at += length;
    }
    return nullptr;
}
