#pragma once
// Images: premultiplied ARGB32 cairo surfaces at one pixel per point. An image
// may be loaded on any thread; focus and drawing are the main thread's.
#include "appkit/Graphics.h"

class NSImage : public NSObject {
public:
    // initWithContentsOfFile: — a TIFF file read with libtiff. nullptr for a
    // missing, unreadable or broken file (libtiff's own messages are silenced).
    // The image's name is the file name without folder and extension.
    static Ref<NSImage> initWithContentsOfFile(const std::string& path);
    static Ref<NSImage> initWithContentsOfFile(const NSString* path);
    // initWithSize: — fully transparent; sizes are rounded up to whole pixels,
    // and a negative or non-finite size counts as 0.
    static Ref<NSImage> initWithSize(NSSize size);

    NSSize size() const { return mSize; }
    int pixelsWide() const;
    int pixelsHigh() const;

    // While an image has the focus, drawing goes into it. Calls pair up and nest
    // with other focus changes (last locked, first unlocked). [main thread]
    void lockFocus();
    void unlockFocus();

    // Draws fromRect of this image (in its own y-up coordinates; NSZeroRect or
    // any empty rectangle means the whole image) into the current context.
    // drawAtPoint puts the bottom-left corner of the drawn part at `point`.
    // fraction is the opacity (0..1). Copy replaces the destination inside the
    // destination rectangle with the source times fraction; source-over blends.
    // The part of fromRect outside the image is not drawn.
    void drawAtPoint(NSPoint point, NSRect fromRect, NSCompositingOperation op, CGFloat fraction) const;
    void drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation op, CGFloat fraction) const;

    // The resource name the image was loaded from ("red24x24"), or "".
    const std::string& name() const { return mName; }
    void setName(std::string name) { mName = std::move(name); }

    cairo_surface_t* surface() const { return mSurface; }
    // Premultiplied 0xAARRGGBB at pixel (x, y), y counted up from the bottom.
    // 0 outside the image.
    uint32_t pixelAt(int x, int y) const;
    // Every pixel fully opaque (an image of no pixels is not): drawn with
    // source-over it covers what lies under it as a copy would.
    bool isOpaque() const;

    // TIFF with associated (premultiplied) alpha: RGBA, 8 bits, ExtraSamples set.
    Ref<NSData> TIFFRepresentation() const;
    // Atomic writes (temporary file, then rename). false, with a reason, on failure.
    bool writeTIFF(const std::string& path, std::string* error = nullptr) const;
    bool writePNG(const std::string& path, std::string* error = nullptr) const;

    const char* className() const override;
    ~NSImage() override;

private:
    NSImage() = default;
    cairo_surface_t* mSurface = nullptr;
    NSSize mSize;
    std::string mName;
    int mFocusDepth = 0;
};
