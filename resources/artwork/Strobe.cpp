// The strobe window. The background is the bezel and the dark glass; the bar
// texture is what a lit column shows. The view copies slices of the bar at
// (x + 2, 4), so the glass lies 2 points in from the left and 4 up from the
// bottom, and the bar is exactly as high as the glass.
#include "Geometry.h"
#include "Paint.h"

namespace artwork {
namespace {
using namespace geometry;

constexpr double kBezelRadius = 4;  // inside the 4-point margin: bars never cut a corner

void background(cairo_t* cr, int w, int h) {
    roundedRect(cr, 0, 0, w, h, kBezelRadius);
    setColour(cr, palette::bezel);
    cairo_fill(cr);
    // Glass, in device rows [margin, h - margin).
    const double top = kStrobeBottomMargin, bottom = h - kStrobeBottomMargin;
    cairo_rectangle(cr, kStrobeLeftMargin, top, w - 2 * kStrobeLeftMargin, bottom - top);
    fillVerticalGradient(cr, top, bottom, {{0, 0.045, 0.05, 0.06}, {0.5, 0.02, 0.023, 0.028}, {1, 0.035, 0.04, 0.048}});
    // A faint centre line and edge lines: the glass reads as a window even
    // when no bar is lit.
    setColour(cr, palette::amber, 0.10);
    cairo_rectangle(cr, kStrobeLeftMargin, std::floor((top + bottom) / 2), w - 2 * kStrobeLeftMargin, 1);
    cairo_fill(cr);
    setColour(cr, hex(0x000000), 0.6);
    cairo_rectangle(cr, kStrobeLeftMargin, top, w - 2 * kStrobeLeftMargin, 1);
    cairo_fill(cr);
    setColour(cr, hex(0xffffff), 0.05);
    cairo_rectangle(cr, kStrobeLeftMargin, bottom - 1, w - 2 * kStrobeLeftMargin, 1);
    cairo_fill(cr);
}

void bar(cairo_t* cr, int w, int h) {
    // A lit band: bright in the middle, falling off towards the glass edges,
    // the same in every column.
    cairo_rectangle(cr, 0, 0, w, h);
    const Rgb a = palette::amber;
    fillVerticalGradient(cr, 0, h,
                         {{0.00, a.r * 0.16, a.g * 0.16, a.b * 0.16},
                          {0.10, a.r * 0.55, a.g * 0.55, a.b * 0.55},
                          {0.35, a.r, a.g, a.b},
                          {0.50, 1.0, 0.86, 0.55},
                          {0.65, a.r, a.g, a.b},
                          {0.90, a.r * 0.55, a.g * 0.55, a.b * 0.55},
                          {1.00, a.r * 0.16, a.g * 0.16, a.b * 0.16}});
    // The last columns land on the bezel's right margin (shifted 2 right):
    // they show the bezel, so the window keeps a right edge like its left.
    cairo_rectangle(cr, w - 2 * kStrobeLeftMargin, 0, 2 * kStrobeLeftMargin, h);
    setColour(cr, palette::bezel);
    cairo_fill(cr);
}

}  // namespace

std::vector<Picture> strobePictures() {
    return {
        {"strobeviewbackground", kStrobeWidth, kStrobeHeight, background},
        {"strobeviewbar", kStrobeWidth, kStrobeBarHeight, bar},
    };
}

}  // namespace artwork
