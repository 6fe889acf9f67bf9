/*
 * Converts between TIFF data and premultiplied ARGB32 cairo surfaces through libtiff. Reading
 * opens a file by path, checks its claimed size, lets libtiff decode it to a raster of packed
 * pixels and reorders the channels into a new surface. Writing goes the other way, row by row,
 * into a MemoryFile: libtiff is given the mem callbacks in place of a real file, and they share
 * its bytes and position. Both directions silence libtiff before they open anything.
 */
#include "TiffCodec.h"

#include "ImageSurface.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace appkit_internal {
namespace {

void quiet(const char*, const char*, va_list) {}

// libtiff reports through process-wide handlers; nothing of it reaches stderr.
void silenceLibtiff() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetWarningHandler(quiet);
        TIFFSetErrorHandler(quiet);
    });
}

// Larger images are refused before anything is allocated for their pixels
// (a small compressed file can claim a huge picture): no artwork comes near.
constexpr uint32_t kMaxSide = 8192;
// The limit is on the product as well as the sides: 2048 x 2048 and 8192 x 512 just fit, 8192 x
// 513 does not.
constexpr uint64_t kMaxPixels = uint64_t(1) << 22;  // 16 MB of raster

struct MemoryFile {
    std::string bytes;
    toff_t pos = 0;
};

tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    // A seek may have left the position at or past the end; returning 0 here also keeps the
    // subtraction below from wrapping around.
    if (f->pos >= f->bytes.size()) return 0;
    const tmsize_t k = std::min<tmsize_t>(n, static_cast<tmsize_t>(f->bytes.size() - f->pos));
    std::memcpy(buf, f->bytes.data() + f->pos, static_cast<size_t>(k));
    f->pos += static_cast<toff_t>(k);
    return k;
}
tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    // Writes may land inside existing bytes, as when libtiff goes back to patch an offset, so the
    // buffer grows only when the end lies beyond it. A gap left by a seek past the end is filled
    // with zeros by resize.
    const size_t end = static_cast<size_t>(f->pos) + static_cast<size_t>(n);
    if (end > f->bytes.size()) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->pos, buf, static_cast<size_t>(n));
    f->pos = end;
    return n;
}
toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->bytes.size();
    f->pos = base + off;
    return f->pos;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// Returning 0 says that mapping is unavailable, so libtiff uses the read callback instead.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

}  // namespace

cairo_surface_t* readTIFF(const std::string& path) {
    silenceLibtiff();
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return nullptr;
    cairo_surface_t* result = nullptr;
    uint32_t w = 0, h = 0;
    char emsg[1024] = "";
    // The order matters: both sides are known to be nonzero and within limits before the raster is
    // allocated. The product is taken in 64 bits so that it cannot wrap. A failed test leaves
    // result null, and the file is still closed below.
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1 &&
        w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && uint64_t(w) * h <= kMaxPixels &&
        TIFFRGBAImageOK(tif, emsg) == 1) {
        std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) == 1) {
            cairo_surface_t* s = appkit_internal::newImageSurface(static_cast<int>(w), static_cast<int>(h));
            if (s) {
                cairo_surface_flush(s);
                unsigned char* data = cairo_image_surface_get_data(s);
                const int stride = cairo_image_surface_get_stride(s);
                for (uint32_t y = 0; y < h; ++y) {
                    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
                    for (uint32_t x = 0; x < w; ++x) {
                        const uint32_t p = raster[static_cast<size_t>(y) * w + x];  // 0xAABBGGRR, premultiplied
                        // libtiff packs red lowest, cairo's ARGB32 has blue lowest. So 0x80102040
                        // splits into a=80, r=40, g=20, b=10 and is stored as 0x80402010; a red of
                        // ff with that alpha would be cut to 80.
                        const uint32_t a = TIFFGetA(p);
                        // A broken file may claim colour above its alpha; cairo needs <=.
                        const uint32_t r = std::min(TIFFGetR(p), a), g = std::min(TIFFGetG(p), a),
                                       b = std::min(TIFFGetB(p), a);
                        row[x] = (a << 24) | (r << 16) | (g << 8) | b;
                    }
                }
                cairo_surface_mark_dirty(s);
                result = s;
            }
        }
    }
    TIFFClose(tif);
    return result;
}

bool encodeTIFF(cairo_surface_t* surface, std::string* out) {
    silenceLibtiff();
    if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return false;
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (w <= 0 || h <= 0) return false;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);

    MemoryFile file;
    TIFF* tif = TIFFClientOpen("memory", "w", &file, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    if (!tif) return false;
    // Associated alpha means colours already multiplied by alpha, which is how cairo holds them,
    // so the samples are written without dividing it out.
    const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w)) == 1 &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h)) == 1 &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1 && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) == 1 &&
              TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) == 1 &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1 &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(h)) == 1;
    std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
    for (int y = 0; ok && y < h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = src[x];
            // Shifts on the whole 32-bit pixel give R, G, B, A order on either byte order:
            // 0x80402010 becomes the bytes 40 20 10 80.
            row[x * 4 + 0] = (p >> 16) & 0xff;
            row[x * 4 + 1] = (p >> 8) & 0xff;
            row[x * 4 + 2] = p & 0xff;
            row[x * 4 + 3] = (p >> 24) & 0xff;
        }
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    if (ok) ok = TIFFWriteDirectory(tif) == 1;
    // Closing can still flush through the callbacks into file, so its bytes are moved out only
    // afterwards.
    TIFFClose(tif);
    if (!ok) return false;
    *out = std::move(file.bytes);
    return true;
}

}  // namespace appkit_internal
