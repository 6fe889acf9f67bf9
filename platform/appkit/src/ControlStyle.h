#pragma once
// The look shared by the controls: dark fields and buttons, light text.
// [main thread]: drawing.
#include "appkit/Control.h"

namespace appkit_internal::style {
// r, g, b, a in 0..1
struct Rgba {
    double r, g, b, a;
};
inline constexpr Rgba kFieldFill{0.05, 0.06, 0.07, 1};
inline constexpr Rgba kFieldBorder{0.30, 0.33, 0.37, 1};
inline constexpr Rgba kButtonTop{0.24, 0.26, 0.30, 1};
inline constexpr Rgba kButtonBottom{0.17, 0.19, 0.22, 1};
inline constexpr Rgba kButtonBorder{0.36, 0.39, 0.44, 1};
inline constexpr Rgba kGlyph{0.85, 0.88, 0.92, 1};
inline constexpr double kDisabledAlpha = 0.42;

// Adds a closed rounded rectangle in device coordinates to the path; the radius
// is kept to half the shorter side.
void roundedRectPath(cairo_t* cr, const NSRect& device, double radius);
// A rounded box over the whole of `r` (view coordinates), filled with a
// vertical gradient from top to bottom and outlined.
void drawBox(const NSRect& r, double radius, Rgba top, Rgba bottom, Rgba border);
// A small filled triangle pointing up or down, centred at c.
void drawTriangle(NSPoint c, double halfWidth, double height, bool up, Rgba colour);
// One line of text in r, aligned, centred vertically on the font's line box,
// at whole-point positions so it renders crisply.
void drawText(std::string_view text, const NSRect& r, const NSFont* font, const NSColor* colour,
              NSTextAlignment alignment);
// Where drawText starts the text in r (view coordinates).
double textStartX(std::string_view text, const NSRect& r, const NSFont* font, NSTextAlignment alignment);
inline constexpr Rgba kFocusRing{0.35, 0.62, 0.98, 1};
inline constexpr Rgba kSelection{0.22, 0.40, 0.70, 1};
}  // namespace appkit_internal::style
