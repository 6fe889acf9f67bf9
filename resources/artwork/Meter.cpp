// The needle meter: the face, the cents scale drawn over the needle, and the
// three needles (ordinary, in tune, off the scale) in one shape.
#include "Geometry.h"
#include "Paint.h"

#include <cstdio>

namespace artwork {
namespace {
using namespace geometry;

double xOfCents(int cents) { return kMeterZero + kPointsPerCent * cents; }

void face(cairo_t* cr, int w, int h) {
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 6);
    fillVerticalGradient(cr, 0, h, {{0, 0.065, 0.072, 0.085}, {1, 0.03, 0.034, 0.04}}, true);
    setColour(cr, palette::faceEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // Zone band under the ticks: green where the in-tune light is green
    // (within 3 cents), red where the needle pins (49 cents and beyond).
    const double bandY = h - 57.0;  // device rows of y-up 54..57
    setColour(cr, palette::tickDim, 0.35);
    cairo_rectangle(cr, xOfCents(-50), bandY, xOfCents(50) - xOfCents(-50), 3);
    cairo_fill(cr);
    setColour(cr, palette::green, 0.9);
    cairo_rectangle(cr, xOfCents(-kInTuneBandCents), bandY,
                    xOfCents(kInTuneBandCents) - xOfCents(-kInTuneBandCents), 3);
    cairo_fill(cr);
    setColour(cr, palette::red, 0.8);
    cairo_rectangle(cr, xOfCents(-50), bandY, xOfCents(-kPinnedCents) - xOfCents(-50) + 2, 3);
    cairo_rectangle(cr, xOfCents(kPinnedCents) - 2, bandY, xOfCents(50) - xOfCents(kPinnedCents) + 2, 3);
    cairo_fill(cr);

    drawLabel(cr, "\u266D", 22, h - 18.0, 20, true, palette::tickDim);
    drawLabel(cr, "\u266F", w - 22.0, h - 18.0, 20, true, palette::tickDim);
}

void scale(cairo_t* cr, int w, int h) {
    // Ticks stand on y = 58 (points up from the bottom) and reach 74, 68 or 64.
    for (int c = -50; c <= 50; ++c) {
        const double x = xOfCents(c);
        if (c % 10 == 0) {
            setColour(cr, palette::tick);
            cairo_rectangle(cr, x - 1, h - kTickTop, 2, kTickTop - 58);
        } else if (c % 5 == 0) {
            setColour(cr, palette::tick, 0.85);
            cairo_rectangle(cr, x - 1, h - 68.0, 2, 10);
        } else {
            setColour(cr, palette::tickDim);
            cairo_rectangle(cr, x, h - 64.0, 1, 6);
        }
        cairo_fill(cr);
    }
    for (int c = -50; c <= 50; c += 10) {
        char text[16];
        if (c < 0) std::snprintf(text, sizeof text, "\u2212%d", -c);
        else if (c > 0) std::snprintf(text, sizeof text, "+%d", c);
        else std::snprintf(text, sizeof text, "0");
        // The end labels stay inside the face.
        double cx = xOfCents(c);
        cx = std::clamp(cx, 14.0, w - 14.0);
        drawLabel(cr, text, cx, h - 80.0, c == 0 ? 13 : 11, true, c == 0 ? palette::green : palette::tick);
    }
}

void needle(cairo_t* cr, int w, int h, Rgb colour) {
    const double cx = w / 2.0;  // the needle's axis: a pixel boundary
    // Glow, then the body, then a light core.
    for (int i = 3; i >= 1; --i) {
        setColour(cr, colour, 0.10 * (4 - i));
        cairo_rectangle(cr, cx - 1 - i, 6, 2 + 2 * i, h - 6);
        cairo_fill(cr);
    }
    // Tip: tapered to the axis.
    cairo_move_to(cr, cx - 2, 7);
    cairo_line_to(cr, cx, 0);
    cairo_line_to(cr, cx + 2, 7);
    cairo_close_path(cr);
    setColour(cr, colour);
    cairo_fill(cr);
    setColour(cr, colour);
    cairo_rectangle(cr, cx - 1, 6, 2, h - 6);
    cairo_fill(cr);
    setColour(cr, {std::min(1.0, colour.r * 0.5 + 0.5), std::min(1.0, colour.g * 0.5 + 0.5), std::min(1.0, colour.b * 0.5 + 0.5)}, 0.9);
    cairo_rectangle(cr, cx - 0.5, 8, 1, h - 14);
    cairo_fill(cr);
    // Foot.
    roundedRect(cr, cx - 4, h - 6.0, 8, 6, 2);
    setColour(cr, colour, 0.85);
    cairo_fill(cr);
}

}  // namespace

std::vector<Picture> meterPictures() {
    return {
        {"tuningmeter", kMeterWidth, kMeterHeight, face},
        {"tuningscale", kMeterWidth, kMeterHeight, scale},
        {"tuningneedle", kNeedleWidth, kNeedleHeight, [](cairo_t* cr, int w, int h) { needle(cr, w, h, palette::amber); }},
        {"intuneneedle", kNeedleWidth, kNeedleHeight, [](cairo_t* cr, int w, int h) { needle(cr, w, h, palette::green); }},
        {"outtuneneedle", kNeedleWidth, kNeedleHeight, [](cairo_t* cr, int w, int h) { needle(cr, w, h, palette::red); }},
    };
}

}  // namespace artwork
