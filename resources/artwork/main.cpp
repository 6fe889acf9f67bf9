// lumo-artwork [--png] OUTPUT_DIR: draws every picture of the panel and writes
// it as OUTPUT_DIR/<name>.tiff (the bundle's), or <name>.png (the web page's).
// Exit status 1, with one line on stderr, on failure.
#include "Paint.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>

// Collects the pictures of all three groups first, then renders each onto a fresh NSImage of its
// own size and saves it before starting the next. The first failure ends the run, so files written
// up to that point stay in the directory. A wrong argument count exits with 2, apart from the 1
// that a failed image or write gives.
int main(int argc, char** argv) {
    // argv[1] is compared only once argc is known to be 3.
    const bool png = argc == 3 && std::strcmp(argv[1], "--png") == 0;
    if (argc != 2 && !png) {
        std::fprintf(stderr, "usage: lumo-artwork [--png] OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[argc - 1];
    std::vector<artwork::Picture> pictures;
    for (auto group : {artwork::lightPictures, artwork::strobePictures, artwork::meterPictures})
        for (artwork::Picture& p : group()) pictures.push_back(p);

    for (const artwork::Picture& p : pictures) {
        Ref<NSImage> image = NSImage::initWithSize(NSMakeSize(p.width, p.height));
        if (!image) {
            std::fprintf(stderr, "lumo-artwork: cannot make a %dx%d image\n", p.width, p.height);
            return 1;
        }
        {
            // The block ends the drawing scope before the surface is read for writing below.
            NSGraphicsContext::Scope scope(image->surface());
            p.paint(scope.context()->cairo(), p.width, p.height);
        }
        std::string error;
        if (png) {
            const std::string path = dir + "/" + p.name + ".png";
            const cairo_status_t status = cairo_surface_write_to_png(image->surface(), path.c_str());
            if (status != CAIRO_STATUS_SUCCESS) {
                std::fprintf(stderr, "lumo-artwork: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
                return 1;
            }
        } else if (!image->writeTIFF(dir + "/" + p.name + ".tiff", &error)) {
            std::fprintf(stderr, "lumo-artwork: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
