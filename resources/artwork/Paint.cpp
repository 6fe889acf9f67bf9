#include "Paint.h"

namespace artwork {

void setColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void drawLabel(cairo_t* cr, const std::string& utf8, double cx, double baselineY, double size, bool bold, Rgb colour,
               double alpha) {
    Ref<NSFont> font = bold ? NSFont::boldSystemFontOfSize(size) : NSFont::systemFontOfSize(size);
    if (!font) return;
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    if (!c || c->cairo() != cr) return;
    const double h = c->targetSize().height;
    const double x = std::round(cx - font->widthOfString(utf8) / 2);
    auto col = NSColor::colorWithRed(colour.r, colour.g, colour.b, alpha);
    font->drawString(utf8, NSMakePoint(x, std::round(h - baselineY)), col.get());
}

}  // namespace artwork
