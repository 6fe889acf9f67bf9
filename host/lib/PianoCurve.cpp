/*
 * Renders a stretch curve as a text table and as a PNG plot. The table takes each key number from
 * the point's own note, but the plot finds points by index, key - 1, so the array must run from
 * the lowest key upward. Cents are deviations from equal temperament in both. The plot is drawn
 * completely in memory and handed to writePngFile as the last step.
 */
#include "PianoCurve.h"

#include "Formatted.h"
#include "PngFile.h"

#include "core/NoteLock.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumo::host {

std::string octaveTypeText(const core::StretchPoint& p) {
    const core::OctaveType& t = p.octave;
    // A lowerPartial of 0 means that no octave type placed this note.
    if (t.lowerPartial == 0) return p.note == core::kReferenceNoteNumber ? "A4" : "temperament";
    std::string text = formatted("%d:%d", t.lowerPartial, t.lowerPartial / 2);
    // The share is a fraction. With lowerPartial 6, blendLowerPartial 4 and share 0.5 the text
    // becomes "6:3 > 4:2 50%".
    if (t.share > 0.0)
        text += formatted(" > %d:%d %.0f%%", t.blendLowerPartial, t.blendLowerPartial / 2, 100.0 * t.share);
    return text;
}

std::string stretchTable(const StretchCurve& curve, double referenceHz) {
    // The column widths here repeat those of the row format below, so change both together.
    std::string out = formatted("%3s  %-4s  %-10s  %-8s  %-13s  %7s  %11s\n", "key", "note", "B", "B from", "octave",
                                "cents", "target (Hz)");
    for (const core::StretchPoint& p : curve) {
        // Semitones and cents are added as fractions of an octave. A note 12 semitones above A4
        // with +6 cents at 440 Hz gives 440 * 2^(1 + 0.005), about 883.06 Hz.
        const double target = referenceHz * std::exp2((p.note - core::kReferenceNoteNumber) / 12.0 + p.cents / 1200.0);
        out += formatted("%3d  %-4s  %-10.3e  %-8s  %-13s  %+7.2f  %11.3f\n", core::pianoKey(p.note),
                         core::noteName(p.note).c_str(), p.inharmonicity, p.measured ? "measured" : "curve",
                         octaveTypeText(p).c_str(), p.cents, target);
    }
    return out;
}

void writeStretchPlot(const std::string& path, const StretchCurve& curve, const std::string& title) {
    constexpr int kWidth = 960, kHeight = 540;
    constexpr double kLeft = 70, kRight = 30, kTop = 50, kBottom = 60;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> owned(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = owned.get();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    // Cents in steps of 5, taking in the whole curve.
    double lo = 0, hi = 0;
    // Both limits start at 0, so the zero line is always inside the plot.
    for (const core::StretchPoint& p : curve) lo = std::min(lo, p.cents), hi = std::max(hi, p.cents);
    // Rounds outward to a multiple of 5 with at least 1 cent to spare: -12.3 gives -15 and 4.5
    // gives 10. A flat curve at 0 still spans -5 to 5, so y() never divides by zero.
    lo = 5.0 * std::floor(lo / 5.0 - 0.2), hi = 5.0 * std::ceil(hi / 5.0 + 0.2);
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    // The first key sits on the left edge and the last on the right, hence one interval fewer than
    // there are keys.
    auto x = [&](int key) { return kLeft + plotW * (key - 1) / (core::kPianoKeys - 1); };
    // Cairo's y grows downward, so the highest cents value maps to kTop.
    auto y = [&](double cents) { return kTop + plotH * (hi - cents) / (hi - lo); };

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_set_line_width(cr, 1);
    // `align` is the part of the text's width that lies left of `at`: 0 starts there, 0.5 centres,
    // 1 ends there. Text takes the current source colour, so callers set it first.
    auto label = [&](double at, double baseline, const std::string& text, double align) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        cairo_move_to(cr, at - align * e.x_advance, baseline);
        cairo_show_text(cr, text.c_str());
    };
    // Grid: every 5 cents, every A along the keys.
    for (double c = lo; c <= hi + 1e-9; c += 5.0) {
        // The exact comparison works because lo is a multiple of 5 and the steps are whole
        // numbers, so c reaches 0 without rounding error.
        cairo_set_source_rgb(cr, c == 0 ? 0.55 : 0.88, c == 0 ? 0.55 : 0.88, c == 0 ? 0.55 : 0.88);
        cairo_move_to(cr, kLeft, y(c));
        cairo_line_to(cr, kLeft + plotW, y(c));
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        label(kLeft - 8, y(c) + 4, formatted("%+.0f", c), 1.0);
    }
    for (int key = 1; key <= core::kPianoKeys; ++key) {
        const int32_t note = key + core::kLowestNoteNumber - 1;
        // Picks the A notes: A4 is 57, and 57 % 12 is 9.
        if (note % 12 != 9) continue;
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
        cairo_move_to(cr, x(key), kTop);
        cairo_line_to(cr, x(key), kTop + plotH);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        label(x(key), kTop + plotH + 18, core::noteName(note), 0.5);
        label(x(key), kTop + plotH + 34, std::to_string(key), 0.5);
    }
    label(kLeft + plotW / 2, kHeight - 8, "key number (A0 = 1, C8 = 88)", 0.5);
    // Moves the origin and turns it a quarter so the label reads upward. The restore is needed
    // before the title is drawn.
    cairo_save(cr);
    cairo_translate(cr, 18, kTop + plotH / 2);
    cairo_rotate(cr, -M_PI / 2);
    label(0, 0, "cents from equal temperament", 0.5);
    cairo_restore(cr);
    cairo_set_font_size(cr, 15);
    label(kLeft, 30, title, 0.0);

    // The curve, and the measured notes as dots.
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.75);
    cairo_set_line_width(cr, 2);
    for (int key = 1; key <= core::kPianoKeys; ++key) {
        const double py = y(curve[size_t(key - 1)].cents);
        if (key == 1) cairo_move_to(cr, x(key), py);
        else cairo_line_to(cr, x(key), py);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.85, 0.25, 0.1);
    for (int key = 1; key <= core::kPianoKeys; ++key) {
        if (!curve[size_t(key - 1)].measured) continue;
        // The fill clears the path each time, so no line joins one dot to the next.
        cairo_arc(cr, x(key), y(curve[size_t(key - 1)].cents), 4.5, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Finishes pending drawing before the pixels are read.
    cairo_surface_flush(surface.get());
    writePngFile(path, surface.get());
}

}  // namespace lumo::host
