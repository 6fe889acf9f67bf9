/*
 * Draws the boxes, triangles and single lines of text of the controls into the current graphics
 * context, and draws nothing when there is none. Callers pass view coordinates, where y grows
 * upwards; boxes and triangles are turned into device coordinates before cairo sees them, while
 * text goes to NSFont::drawString, which converts its own start point.
 */
#include "ControlStyle.h"

#include <algorithm>

namespace appkit_internal::style {

void roundedRectPath(cairo_t* cr, const NSRect& d, double radius) {
    // Keeps opposite corners from overlapping: a 20 by 10 box asked for radius 8 gets 5.
    const double r = std::min({radius, d.size.width / 2, d.size.height / 2});
    const double x0 = d.origin.x, y0 = d.origin.y, x1 = x0 + d.size.width, y1 = y0 + d.size.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void drawBox(const NSRect& r, double radius, Rgba top, Rgba bottom, Rgba border) {
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    if (!c || NSIsEmptyRect(r)) return;
    cairo_t* cr = c->cairo();
    const NSRect d = c->deviceRect(r);
    cairo_save(cr);
    cairo_new_path(cr);
    // The half-pixel inset puts the one-pixel outline on pixel centres when the box lies on whole
    // pixels; without it the line would smear over two rows.
    roundedRectPath(cr, NSInsetRect(d, 0.5, 0.5), radius);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, d.origin.y, 0, d.origin.y + d.size.height);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, g);
    // Keeps the path, which the stroke below needs for the outline.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgba(cr, border.r, border.g, border.b, border.a);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawTriangle(NSPoint centre, double halfWidth, double height, bool up, Rgba colour) {
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    if (!c) return;
    cairo_t* cr = c->cairo();
    const NSPoint d = c->devicePoint(centre);
    // For an upward triangle of height 6 this is -3: the base lies at d.y + 3 and the point at d.y
    // - 3, higher on screen.
    const double tip = up ? -height / 2 : height / 2;  // device y grows downwards
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, d.x - halfWidth, d.y - tip);
    cairo_line_to(cr, d.x + halfWidth, d.y - tip);
    cairo_line_to(cr, d.x, d.y + tip);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    cairo_fill(cr);
    cairo_restore(cr);
}

double textStartX(std::string_view text, const NSRect& r, const NSFont* font, NSTextAlignment alignment) {
    const double width = font ? font->widthOfString(text) : 0;
    if (alignment == NSTextAlignmentCenter) return r.origin.x + (r.size.width - width) / 2;
    if (alignment == NSTextAlignmentRight) return NSMaxX(r) - width;
    return r.origin.x;
}

void drawText(std::string_view text, const NSRect& r, const NSFont* font, const NSColor* colour,
              NSTextAlignment alignment) {
    if (text.empty() || !font) return;
    const double asc = font->ascender(), desc = font->descender();
    const double x = textStartX(text, r, font, alignment);
    // View y of the baseline. With r at y 0 and height 20, ascent 12 and descent 4, it is (20 -
    // 16) / 2 + 4 = 6, which leaves 2 points free above and below.
    const double baseline = r.origin.y + (r.size.height - (asc + desc)) / 2 + desc;
    font->drawString(text, NSMakePoint(std::round(x), std::round(baseline)), colour);
}

}  // namespace appkit_internal::style
