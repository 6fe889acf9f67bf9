/*
 * Keeps a picture in a cairo ARGB32 surface that the image owns, one pixel per point. The surface
 * comes from a TIFF file, a blank size or a copy of another surface. Drawing into an image goes
 * through a per-thread stack of focused images, so each lockFocus needs its unlockFocus; drawing
 * an image out composites it into the current graphics context. Callers count y upwards while
 * cairo's rows run downwards, so drawing and pixel reads both flip it. Code that reads the pixels
 * directly flushes the surface first.
 */
#include "appkit/Image.h"

#include "ImageSurface.h"
#include "PngCodec.h"
#include "TiffCodec.h"

#include <algorithm>
#include <memory>

namespace {
// The drawing thread's images that have the focus, innermost last.
std::vector<std::pair<const NSImage*, std::unique_ptr<NSGraphicsContext::Scope>>>& imageFocus() {
    thread_local std::vector<std::pair<const NSImage*, std::unique_ptr<NSGraphicsContext::Scope>>> stack;
    return stack;
}

// Only the last extension goes, and a leading dot is not taken for one: "a/b.c.tiff" gives "b.c",
// ".icon" stays ".icon".
std::string stemOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && dot > 0) file.resize(dot);
    return file;
}

}  // namespace

namespace appkit_internal {

cairo_surface_t* newImageSurface(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // On failure cairo answers an error surface, not null, and that too has to be destroyed. On
    // success the caller owns the surface.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_destroy(s);
    return nullptr;
}

Ref<NSImage> imageCopyOf(cairo_surface_t* surface) {
    Ref<NSImage> image = NSImage::initWithSize(
        NSMakeSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)));
    if (!image) return nullptr;
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_surface(cr, surface, 0, 0);
    // SOURCE copies alpha as it is instead of blending. The caller keeps its own surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
}

}  // namespace appkit_internal

Ref<NSImage> NSImage::initWithContentsOfFile(const std::string& path) {
    cairo_surface_t* s = appkit_internal::readTIFF(path);
    if (!s) return nullptr;
    auto image = Ref<NSImage>::adopt(new NSImage());
    // The image takes over the surface from readTIFF and destroys it in its destructor.
    image->mSurface = s;
    image->mSize = NSMakeSize(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    image->mName = stemOf(path);
    return image;
}

Ref<NSImage> NSImage::initWithContentsOfFile(const NSString* path) {
    return path ? initWithContentsOfFile(path->UTF8String()) : nullptr;
}

// Sides are rounded up to whole pixels and capped at 16384, and mSize holds the result: 10.2 by 5
// becomes 11 by 5. A negative, NaN or infinite side becomes 0, which still makes an image, only
// without pixels.
Ref<NSImage> NSImage::initWithSize(NSSize size) {
    auto side = [](CGFloat v) -> int {
        if (!std::isfinite(v) || v <= 0) return 0;
        return static_cast<int>(std::min<CGFloat>(std::ceil(v), 16384));
    };
    const int w = side(size.width), h = side(size.height);
    cairo_surface_t* s = appkit_internal::newImageSurface(w, h);
    if (!s) return nullptr;
    auto image = Ref<NSImage>::adopt(new NSImage());
    image->mSurface = s;
    image->mSize = NSMakeSize(w, h);
    return image;
}

NSImage::~NSImage() {
    // An image released while it has the focus gives it up.
    auto& f = imageFocus();
    // The focus entries go before the surface they were made on is destroyed.
    f.erase(std::remove_if(f.begin(), f.end(), [this](const auto& e) { return e.first == this; }), f.end());
    if (mSurface) cairo_surface_destroy(mSurface);
}

int NSImage::pixelsWide() const { return mSurface ? cairo_image_surface_get_width(mSurface) : 0; }
int NSImage::pixelsHigh() const { return mSurface ? cairo_image_surface_get_height(mSurface) : 0; }

void NSImage::lockFocus() {
    if (!mSurface) return;
    // The same image may be locked several times; each lock adds an entry of its own.
    imageFocus().emplace_back(this, std::make_unique<NSGraphicsContext::Scope>(mSurface));
    ++mFocusDepth;
}

void NSImage::unlockFocus() {
    auto& f = imageFocus();
    // The innermost focus of this image; a stray unlock changes nothing.
    for (auto it = f.rbegin(); it != f.rend(); ++it) {
        if (it->first == this) {
            // A reverse iterator's base() is one element further on, so next(it).base() points at
            // the entry just found. Erasing it also destroys its Scope.
            f.erase(std::next(it).base());
            --mFocusDepth;
            if (mSurface) cairo_surface_flush(mSurface);
            return;
        }
    }
}

void NSImage::drawAtPoint(NSPoint point, NSRect fromRect, NSCompositingOperation op, CGFloat fraction) const {
    // An empty fromRect means the whole image. The target takes the source's size, so nothing is
    // scaled.
    const NSRect src = NSIsEmptyRect(fromRect) ? NSRect{NSZeroPoint, mSize} : fromRect;
    drawInRect(NSRect{point, src.size}, src, op, fraction);
}

void NSImage::drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation op, CGFloat fraction) const {
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    if (!c || !mSurface || NSIsEmptyRect(rect) || op > NSCompositeSourceOver) return;
    const NSRect whole{NSZeroPoint, mSize};
    const NSRect src = NSIsEmptyRect(fromRect) ? whole : fromRect;
    const NSRect part = NSIntersectionRect(src, whole);
    if (NSIsEmptyRect(part)) return;
    // The scale comes from the requested source, not from the part inside the image, so a source
    // reaching outside fills only its share. With an image 20 wide, a source from x 10 of width 20
    // and a target 40 wide, sx is 2, part is 10 wide and dst 20.
    const CGFloat sx = rect.size.width / src.size.width, sy = rect.size.height / src.size.height;
    const NSRect dst = NSMakeRect(rect.origin.x + (part.origin.x - src.origin.x) * sx,
                                  rect.origin.y + (part.origin.y - src.origin.y) * sy, part.size.width * sx,
                                  part.size.height * sy);
    const CGFloat alpha = fraction > 0 ? (fraction < 1 ? fraction : 1) : 0;  // NaN -> 0
    const NSRect d = c->deviceRect(dst);
    // Distance from the image's top edge down to the part: with height 16, y 2 and part height 8
    // it is 6.
    const CGFloat srcTopInImage = mSize.height - (part.origin.y + part.size.height);

    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, d.origin.x, d.origin.y, d.size.width, d.size.height);
    // Without the clip, cairo_paint would cover the whole target surface, and CLEAR or SOURCE
    // would wipe what lies around d.
    cairo_clip(cr);
    cairo_translate(cr, d.origin.x, d.origin.y);
    cairo_scale(cr, sx, sy);
    // The offset is in image pixels because the scale is already set; it puts the part's top left
    // corner on d's.
    cairo_set_source_surface(cr, mSurface, -part.origin.x, -srcTopInImage);
    // Padding: scaled edges take the edge pixels, not a blend with nothing
    // (the clip keeps the padding itself out).
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Unscaled pixels are taken as they are, with no interpolation.
    if (sx == 1.0 && sy == 1.0) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    switch (op) {
        case NSCompositeClear:
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            break;
        case NSCompositeCopy:
            if (alpha >= 1.0) {
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_paint(cr);
            } else {
                // Copy replaces with the source times fraction: clear, then add.
                cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                cairo_paint(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_paint_with_alpha(cr, alpha);
            }
            break;
        case NSCompositeSourceOver:
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            if (alpha >= 1.0) cairo_paint(cr); else cairo_paint_with_alpha(cr, alpha);
            break;
    }
    // Clip, transform, source and operator are all undone for the next drawing in this context.
    cairo_restore(cr);
}

// Answers cairo's premultiplied ARGB value, alpha in the top byte. y counts from the bottom: in an
// image 16 high, y 0 reads row 15. Outside the image, or without a surface, the answer is 0.
uint32_t NSImage::pixelAt(int x, int y) const {
    const int w = pixelsWide(), h = pixelsHigh();
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(h - 1 - y) * stride)[x];
}

// Reads pixels until one has an alpha below 255, so an opaque image costs a full scan on each
// call. An image without pixels is not opaque.
bool NSImage::isOpaque() const {
    const int w = pixelsWide(), h = pixelsHigh();
    if (w == 0 || h == 0) return false;
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xff) return false;
    }
    return true;
}

Ref<NSData> NSImage::TIFFRepresentation() const {
    std::string bytes;
    if (!appkit_internal::encodeTIFF(mSurface, &bytes)) return nullptr;
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

bool NSImage::writeTIFF(const std::string& path, std::string* error) const {
    Ref<NSData> tiff = TIFFRepresentation();
    if (!tiff) {
        // Only an encoding failure is worded here; for the writing, error is handed on to
        // writeToFile.
        if (error) *error = path + ": cannot encode the image as TIFF";
        return false;
    }
    return tiff->writeToFile(path, error);
}

bool NSImage::writePNG(const std::string& path, std::string* error) const {
    return appkit_internal::writePNG(mSurface, path, error);
}

const char* NSImage::className() const { return "NSImage"; }
