/*
 * Sets cairo's source colour and draws centred text through NSFont, which needs the given context
 * to be the current one; otherwise the label is left out.
 */
#include "Paint.h"

namespace artwork {

void setColour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void drawLabel(cairo_t* cr, const std::string& utf8, double cx, double baselineY, double size, bool bold, Rgb colour,
               double alpha) {
    Ref<NSFont> font = bold ? NSFont::boldSystemFontOfSize(size) : NSFont::systemFontOfSize(size);
    if (!font) return;
    NSGraphicsContext* c = NSGraphicsContext::currentContext();
    if (!c || c->cairo() != cr) return;
    const double h = c->targetSize().height;
    const double x = std::round(cx - font->widthOfString(utf8) / 2);
    auto col = NSColor::colorWithRed(colour.r, colour.g, colour.b, alpha);
    // NSFont counts y up: on a height of 100, baselineY 82 becomes 18.
    font->drawString(utf8, NSMakePoint(x, std::round(h - baselineY)), col.get());
}

}  // namespace artwork
