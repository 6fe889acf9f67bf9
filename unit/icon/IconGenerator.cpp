// Draws the component's icon with cairo and writes it as an icns container
// holding one 256x256 PNG ("ic08"), or, for the desktop, as PNG files in a
// hicolor icon theme's layout at the sizes desktops look for.
// Usage: lumo-icon-generator OUTPUT.icns | lumo-icon-generator --hicolor DIR NAME
#include "CairoFills.h"
#include "foundation/Collections.h"

#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

// The icon at `size` pixels square, as PNG bytes; false when cairo fails.
bool drawPng(int size, std::vector<uint8_t>& png, const char* program) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    if (size != kSize) cairo_scale(cr, double(size) / kSize, double(size) / kSize);
    drawIcon(cr);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: cannot encode the icon: %s\n", program, cairo_status_to_string(status));
        return false;
    }
    return true;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, const char* program) {
    std::string error;
    if (!NSData::dataWithBytes(bytes.data(), bytes.size())->writeToFile(path, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    return true;
}

// DIR/NxN/apps/NAME.png for each size a desktop asks a hicolor theme for.
int writeHicolor(const std::string& dir, const std::string& name, const char* program) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string folder = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "%s: cannot make %s: %s\n", program, folder.c_str(), error.message().c_str());
            return 1;
        }
        std::vector<uint8_t> png;
        if (!drawPng(size, png, program) || !writeFile(folder + "/" + name + ".png", png, program)) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--hicolor") return writeHicolor(argv[2], argv[3], argv[0]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.icns | %s --hicolor DIR NAME\n", argv[0], argv[0]);
        return 2;
    }
    std::vector<uint8_t> png;
    if (!drawPng(kSize, png, argv[0])) return 1;
    std::vector<uint8_t> icns;
    putBigEndian(icns, 0x69636e73);  // 'icns'
    putBigEndian(icns, uint32_t(8 + 8 + png.size()));
    putBigEndian(icns, 0x69633038);  // 'ic08': 256x256 PNG
    putBigEndian(icns, uint32_t(8 + png.size()));
    icns.insert(icns.end(), png.begin(), png.end());
    return writeFile(argv[1], icns, argv[0]) ? 0 : 1;
}
