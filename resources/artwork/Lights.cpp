// The round lights: level segments (16), flat and sharp (24), in tune (28).
// One style for all: a dark bezel ring, a lens with a radial glow when lit,
// a soft highlight at the top left.
#include "Paint.h"

namespace artwork {
namespace {

// Paints back to front: the bezel disc, the lens over its middle, then the highlight. Half a pixel
// stays free at the edge, and the ring is at least 1.5 wide: size 16 gives radii 7.5 and 6, size
// 24 gives 11.5 and 9.34.
void paintLight(cairo_t* cr, int size, Rgb colour, bool lit) {
    const double c = size / 2.0;
    const double bezel = size * 0.5 - 0.5;
    const double lens = bezel - std::max(1.5, size * 0.09);

    // Bezel: a ring that reads on the dark panel.
    cairo_arc(cr, c, c, bezel, 0, 2 * M_PI);
    // The fill also clears the path, so the lens circle below starts fresh and is not joined to
    // this one.
    fillVerticalGradient(cr, 0, size, {{0, 0.30, 0.33, 0.38}, {1, 0.08, 0.09, 0.11}});

    // Lens.
    cairo_arc(cr, c, c, lens, 0, 2 * M_PI);
    cairo_pattern_t* glow = cairo_pattern_create_radial(c - lens * 0.25, c - lens * 0.25, 0, c, c, lens);
    if (lit) {
        // The hot spot is the colour lifted towards white and capped at 1: for the green light
        // 0.18, 0.88, 0.48 becomes about 0.81, 1, 0.92.
        cairo_pattern_add_color_stop_rgb(glow, 0, std::min(1.0, colour.r * 0.35 + 0.75), std::min(1.0, colour.g * 0.35 + 0.75),
                                         std::min(1.0, colour.b * 0.35 + 0.75));
        cairo_pattern_add_color_stop_rgb(glow, 0.45, colour.r, colour.g, colour.b);
        cairo_pattern_add_color_stop_rgb(glow, 1, colour.r * 0.55, colour.g * 0.55, colour.b * 0.55);
    } else {
        // An unlit lens takes its shades from the palette; `colour` is not read here.
        const Rgb o = palette::off;
        cairo_pattern_add_color_stop_rgb(glow, 0, o.r * 1.5, o.g * 1.5, o.b * 1.5);
        cairo_pattern_add_color_stop_rgb(glow, 1, o.r * 0.6, o.g * 0.6, o.b * 0.6);
    }
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);

    // Highlight.
    cairo_save(cr);
    cairo_translate(cr, c - lens * 0.28, c - lens * 0.38);
    cairo_scale(cr, lens * 0.5, lens * 0.3);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Restoring undoes the scale but keeps the path, which cairo stores outside the saved state:
    // the ellipse stays, and the gradient below is laid out in plain pixels.
    cairo_restore(cr);
    cairo_pattern_t* shine = cairo_pattern_create_radial(c - lens * 0.28, c - lens * 0.38, 0, c - lens * 0.28,
                                                         c - lens * 0.38, lens * 0.5);
    cairo_pattern_add_color_stop_rgba(shine, 0, 1, 1, 1, lit ? 0.55 : 0.18);
    cairo_pattern_add_color_stop_rgba(shine, 1, 1, 1, 1, 0);
    cairo_set_source(cr, shine);
    cairo_fill(cr);
    cairo_pattern_destroy(shine);
}

}  // namespace

// The lambdas capture nothing, so they convert to Picture's plain function pointer. Each repeats
// its size as a literal, which must match the two dimensions beside it.
std::vector<Picture> lightPictures() {
    return {
        {"gray16x16", 16, 16, [](cairo_t* cr, int, int) { paintLight(cr, 16, palette::off, false); }},
        {"green16x16", 16, 16, [](cairo_t* cr, int, int) { paintLight(cr, 16, palette::green, true); }},
        {"red16x16", 16, 16, [](cairo_t* cr, int, int) { paintLight(cr, 16, palette::red, true); }},
        {"yellow16x16", 16, 16, [](cairo_t* cr, int, int) { paintLight(cr, 16, palette::yellow, true); }},
        {"gray24x24", 24, 24, [](cairo_t* cr, int, int) { paintLight(cr, 24, palette::off, false); }},
        {"red24x24", 24, 24, [](cairo_t* cr, int, int) { paintLight(cr, 24, palette::red, true); }},
        {"gray28x28", 28, 28, [](cairo_t* cr, int, int) { paintLight(cr, 28, palette::off, false); }},
        {"green28x28", 28, 28, [](cairo_t* cr, int, int) { paintLight(cr, 28, palette::green, true); }},
        {"blue28x28", 28, 28, [](cairo_t* cr, int, int) { paintLight(cr, 28, palette::blue, true); }},
    };
}

}  // namespace artwork
