#pragma once
// Drawing helpers and the palette shared by every picture of the panel. The
// pictures are drawn in cairo's device coordinates (y down, one unit per
// pixel); text goes through NSFont so it renders as the controls' text does.
#include "CairoFills.h"
#include "appkit/AppKit.h"

#include <cairo.h>
#include <string>
#include <vector>

namespace artwork {

struct Rgb {
    double r, g, b;
};
inline constexpr Rgb hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

// One palette: dark, high contrast; amber for the strobe and the ordinary
// needle, green for in tune, red for off or full scale.
namespace palette {
inline constexpr Rgb face = hex(0x0a0c0f);
inline constexpr Rgb faceEdge = hex(0x2c3138);
inline constexpr Rgb bezel = hex(0x1a1d22);
inline constexpr Rgb tick = hex(0xe6eaef);
inline constexpr Rgb tickDim = hex(0x7d8590);
inline constexpr Rgb amber = hex(0xffb020);
inline constexpr Rgb green = hex(0x2fe07a);
inline constexpr Rgb yellow = hex(0xffd23a);
inline constexpr Rgb red = hex(0xff3d3d);
inline constexpr Rgb blue = hex(0x3d8cff);
inline constexpr Rgb off = hex(0x2a2e35);
}  // namespace palette

// An image drawn by `paint` and saved under `name`.
struct Picture {
    std::string name;
    int width, height;
    void (*paint)(cairo_t* cr, int width, int height);
};

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
// Centred horizontally on cx, baseline at device y.
void drawLabel(cairo_t* cr, const std::string& utf8, double cx, double baselineY, double size, bool bold, Rgb colour,
               double alpha = 1.0);

std::vector<Picture> lightPictures();
std::vector<Picture> strobePictures();
std::vector<Picture> meterPictures();

}  // namespace artwork
