// Draws the component's icon with cairo and writes it as an icns container
// holding one 256x256 PNG ("ic08"). Usage: lumo-icon-generator OUTPUT.icns
#include "CairoFills.h"
#include "foundation/Collections.h"

#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The canvas edge must stay 256 to match the 'ic08' entry written in main. The tile and the centre
// follow it, but the ring radii and the mark's offsets are fixed pixels and would not scale.
constexpr int kSize = 256;

void drawIcon(cairo_t* cr) {
    const double c = kSize / 2.0;
    // Rounded dark tile.
    artwork::roundedRect(cr, 8, 8, kSize - 16, kSize - 16, 40);
    artwork::fillVerticalGradient(cr, 0, kSize, {{0, 0.16, 0.18, 0.22}, {1, 0.05, 0.06, 0.08}});
    // The strobe disc: alternating lit and dark sectors in two rings.
    for (int ring = 0; ring < 2; ++ring) {
        double outer = ring == 0 ? 96 : 66, inner = ring == 0 ? 70 : 42;
        int sectors = ring == 0 ? 24 : 12;
        // Stepping by 2 fills the even sectors and leaves the odd ones showing the tile. The outer
        // ring's 24 sectors span 15 degrees each, so 12 are lit; the inner ring lights 6 of 30
        // degrees.
        for (int s = 0; s < sectors; s += 2) {
            double a0 = 2 * M_PI * s / sectors, a1 = 2 * M_PI * (s + 1) / sectors;
            cairo_new_path(cr);
            cairo_arc(cr, c, c, outer, a0, a1);
            // Running back from a1 to a0 along the inner radius makes one closed ring segment;
            // cairo joins the two arcs with a straight edge.
            cairo_arc_negative(cr, c, c, inner, a1, a0);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, ring == 0 ? 0.35 : 0.55, ring == 0 ? 0.85 : 0.95, ring == 0 ? 0.45 : 0.6);
            cairo_fill(cr);
        }
    }
    // The in-tune mark at the top.
    cairo_move_to(cr, c, 14);
    // Y grows downwards, so the tip at 14 points up and the base at 30 sits 2 pixels above the
    // outer ring, whose top is 128 - 96 = 32.
    cairo_line_to(cr, c - 10, 30);
    cairo_line_to(cr, c + 10, 30);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.95, 0.8, 0.25);
    cairo_fill(cr);
}

// Cairo may deliver the PNG in several pieces, so each call appends to the vector behind closure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.icns\n", argv[0]);
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    drawIcon(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    // A failed surface creation gives an error surface, not null, so its status is reported here
    // too.
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: cannot encode the icon: %s\n", argv[0], cairo_status_to_string(status));
        return 1;
    }
    std::vector<uint8_t> icns;
    putBigEndian(icns, 0x69636e73);  // 'icns'
    // The total counts both 8-byte headers, the entry length only its own: a 1000-byte PNG gives
    // 1016 and 1008.
    putBigEndian(icns, uint32_t(8 + 8 + png.size()));
    putBigEndian(icns, 0x69633038);  // 'ic08': 256x256 PNG
    putBigEndian(icns, uint32_t(8 + png.size()));
    icns.insert(icns.end(), png.begin(), png.end());
    std::string error;
    if (!NSData::dataWithBytes(icns.data(), icns.size())->writeToFile(argv[1], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
