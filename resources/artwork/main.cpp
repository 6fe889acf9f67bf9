// lumo-artwork OUTPUT_DIR: draws every picture of the panel and writes it as
// OUTPUT_DIR/<name>.tiff. Exit status 1, with one line on stderr, on failure.
#include "Paint.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumo-artwork OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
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
            NSGraphicsContext::Scope scope(image->surface());
            p.paint(scope.context()->cairo(), p.width, p.height);
        }
        std::string error;
        if (!image->writeTIFF(dir + "/" + p.name + ".tiff", &error)) {
            std::fprintf(stderr, "lumo-artwork: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
