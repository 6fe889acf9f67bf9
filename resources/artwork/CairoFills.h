#pragma once
// Shapes and fills shared by the build-time picture generators: the panel's
// artwork and the unit's icon. Cairo only, on the caller's context; the same
// calls in the same order as written out by hand, so the pictures do not change.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace artwork {

// A closed rounded rectangle as a new sub-path; the radius is kept to half the
// shorter side.
inline void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

struct GradientStop {
    double offset, r, g, b;
};

// Fills the current path with a vertical gradient from device y0 to y1; with
// `keepPath` the path stays for a stroke.
inline void fillVerticalGradient(cairo_t* cr, double y0, double y1, std::initializer_list<GradientStop> stops,
                                 bool keepPath = false) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    for (const GradientStop& s : stops) cairo_pattern_add_color_stop_rgb(g, s.offset, s.r, s.g, s.b);
    cairo_set_source(cr, g);
    if (keepPath)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(g);
}

}  // namespace artwork
