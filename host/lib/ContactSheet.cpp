/*
 * Lays out snapshots as a grid of captioned tiles and writes the sheet as one PNG. A first pass
 * over the thumbnails finds the tile size, from which the sheet's size follows; a second draws
 * each picture, its time and its caption. Drawing goes through one cairo context, whose font and
 * colour stay set until changed, so the order of the calls matters.
 */
#include "ContactSheet.h"

#include "Formatted.h"
#include "HostError.h"
#include "PngFile.h"
#include "appkit/AppKit.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>

namespace lumo::host {
namespace {

constexpr int kMargin = 24;
constexpr int kGap = 16;
constexpr int kTitleHeight = 56;
constexpr int kCaptionHeight = 26;
constexpr const char* kFont = "DejaVu Sans";

void setFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    // Fixed options, so the sheet looks the same wherever it is made.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// The width of 6 covers the point and three decimals, so seconds keep two digits: 83.25 becomes
// "1:23.250".
std::string timeText(double seconds) {
    int minutes = int(seconds / 60);
    return formatted("%d:%06.3f", minutes, seconds - minutes * 60);
}

}  // namespace

std::string snapshotCaption(const Snapshot& snapshot, const Timeline& timeline) {
    // A timeline entry takes precedence; the audible flag matters only for a block that no entry
    // covers.
    if (const TimelineEntry* e = timeline.entryOf(snapshot.block))
        return e->note + "  " + centsText(e->cents) + " " + spreadText(e->spreadCents) + " cents";
    return snapshot.audible ? "no pitch" : "silence";
}

void writeContactSheet(const std::string& path, const std::string& title, const std::vector<Snapshot>& snapshots,
                       const Timeline& timeline) {
    int tileW = 0, tileH = 0;
    for (const Snapshot& s : snapshots) {
        // A snapshot without a picture does not affect the tile size but still gets a place and a
        // caption.
        if (!s.thumbnail) continue;
        tileW = std::max(tileW, s.thumbnail.width);
        tileH = std::max(tileH, s.thumbnail.height);
    }
    // This also catches an empty list, which would otherwise make columns 0 and divide by it
    // below.
    if (tileW == 0) throw HostError(path + ": no pictures to put on the sheet");
    int count = int(snapshots.size());
    int columns = std::min(count, 4);
    // Rounds up: six snapshots make four columns and (6 + 3) / 4 = 2 rows.
    int rows = (count + columns - 1) / columns;
    int width = kMargin * 2 + columns * tileW + (columns - 1) * kGap;
    int height = kMargin + kTitleHeight + rows * (tileH + kCaptionHeight) + (rows - 1) * kGap + kMargin;

    Ref<NSImage> sheet = NSImage::initWithSize(NSMakeSize(width, height));
    if (!sheet) throw HostError(path + ": the sheet would be too large");
    cairo_t* cr = cairo_create(sheet->surface());
    cairo_set_source_rgb(cr, 0.09, 0.09, 0.10);
    cairo_paint(cr);

    setFont(cr, 22, true);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    // cairo places text by its baseline, so the offset leaves room above it for the letters.
    cairo_move_to(cr, kMargin, kMargin + 24);
    cairo_show_text(cr, title.c_str());
    setFont(cr, 13, false);
    cairo_set_source_rgb(cr, 0.62, 0.62, 0.66);
    char subtitle[96];
    std::snprintf(subtitle, sizeof subtitle, "%d snapshot%s of the panel, in order of time", count,
                  count == 1 ? "" : "s");
    cairo_move_to(cr, kMargin, kMargin + 46);
    cairo_show_text(cr, subtitle);

    for (int i = 0; i < count; ++i) {
        const Snapshot& s = snapshots[size_t(i)];
        // Fills row by row: with four columns, index 5 lands in the second column of the second
        // row.
        int x = kMargin + (i % columns) * (tileW + kGap);
        int y = kMargin + kTitleHeight + (i / columns) * (tileH + kCaptionHeight + kGap);
        cairo_set_source_rgb(cr, 0.30, 0.30, 0.33);
        // The line is 1 wide and centred 1.5 outside the tile, so it covers whole pixels and
        // leaves one free pixel around the tile.
        cairo_rectangle(cr, x - 1.5, y - 1.5, tileW + 3, tileH + 3);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // One decoded picture at a time.
        if (std::shared_ptr<cairo_surface_t> picture = s.thumbnail.decode()) {
            // Drawn at its own size from the tile's top left corner; a smaller picture leaves the
            // rest of the tile empty.
            cairo_set_source_surface(cr, picture.get(), x, y);
            cairo_paint(cr);
        }
        setFont(cr, 14, true);
        cairo_set_source_rgb(cr, 0.95, 0.78, 0.30);
        std::string when = timeText(s.t);
        cairo_move_to(cr, x, y + tileH + 19);
        cairo_show_text(cr, when.c_str());
        cairo_text_extents_t extents;
        // Measured while the bold font is still set, because the caption starts 12 units after the
        // width of the time as drawn.
        cairo_text_extents(cr, when.c_str(), &extents);
        setFont(cr, 14, false);
        cairo_set_source_rgb(cr, 0.90, 0.90, 0.90);
        std::string shown = snapshotCaption(s, timeline);
        cairo_move_to(cr, x + extents.x_advance + 12, y + tileH + 19);
        cairo_show_text(cr, shown.c_str());
    }
    // The context is released before the surface is read for the PNG.
    cairo_destroy(cr);

    writePngFile(path, sheet->surface());
}

}  // namespace lumo::host
