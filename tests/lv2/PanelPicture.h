#pragma once
// The panel's pixels as the LV2 UI tests compare them (0xRRGGBB, rows from
// the top): the offscreen panel's PNG, a region of it, and a region of the
// panel's window as the X server shows it.
#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace lumo::lv2test {

using Pixels = std::vector<uint32_t>;

constexpr int kPanelWidth = 720, kPanelHeight = 420;

struct Region {
    int x, y, width, height;
};

// Empty when the file is not a picture of the panel's size.
inline Pixels readPanelPng(const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    Pixels pixels;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(png) == kPanelWidth &&
        cairo_image_surface_get_height(png) == kPanelHeight) {
        cairo_surface_flush(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        for (int y = 0; y < kPanelHeight; ++y)
            for (int x = 0; x < kPanelWidth; ++x)
                pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffff);
    }
    cairo_surface_destroy(png);
    return pixels;
}

// Empty when `panel` is not a whole panel's pixels.
inline Pixels crop(const Pixels& panel, Region r) {
    Pixels out;
    if (panel.size() != size_t(kPanelWidth) * kPanelHeight) return out;
    for (int row = r.y; row < r.y + r.height; ++row)
        for (int column = r.x; column < r.x + r.width; ++column)
            out.push_back(panel[size_t(row) * kPanelWidth + column]);
    return out;
}

// Empty when the server gives no 32-bit image of the region.
inline Pixels windowPixels(xcb_connection_t* x, xcb_window_t window, Region r) {
    Pixels pixels;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(r.x), int16_t(r.y), uint16_t(r.width),
                         uint16_t(r.height), ~0u),
        nullptr);
    if (image == nullptr) return pixels;
    if (xcb_get_image_data_length(image) == r.width * r.height * 4) {
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        for (int i = 0; i < r.width * r.height; ++i) pixels.push_back(data[i] & 0xffffff);
    }
    free(image);
    return pixels;
}

}  // namespace lumo::lv2test
