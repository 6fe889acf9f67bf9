/*
 * Makes the artwork, temporary bundles and offscreen windows that the display tests run on.
 * displayResources writes the images once and installs their bundle as the main one for the
 * process, so it must be called before a view is created that needs them. MainBundleScope swaps in
 * another bundle for a while and puts the earlier one back.
 */
#include "DisplayFixture.h"

#include <stdlib.h>

#include <filesystem>

namespace displays_test {

Ref<NSImage> makeImage(int width, int height, const PixelRule& rule) {
    Ref<NSImage> image = NSImage::initWithSize(NSMakeSize(width, height));
    cairo_surface_t* s = image->surface();
    // Pending drawing must reach the pixels before they are written directly, and cairo must be
    // told of the change afterwards, or it may use stale contents.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        // Cairo stores the top row first while the rule counts from the bottom: in an image 40
        // high, y = 0 goes to stored row 39. Rows are stride bytes apart, which can be more than
        // width * 4.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(height - 1 - y) * stride);
        for (int x = 0; x < width; ++x) row[x] = rule(x, y);
    }
    cairo_surface_mark_dirty(s);
    return image;
}

// Red and green together encode the position: (300, 5) gives red 44 and green 2 * 16 + 5 = 37,
// hence 0x802C2540. This is unique while y stays below 16. At the bar's size no channel exceeds
// the alpha of 0x80, as premultiplied colour requires.
uint32_t barPixel(int x, int y) {
    const uint32_t red = static_cast<uint32_t>(x % 128);
    const uint32_t green = static_cast<uint32_t>((x / 128) * 16 + y);
    return 0x80000000u | red << 16 | green << 8 | 0x40u;
}

ResourceFolder::ResourceFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-displays-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so the string holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    mRoot = pattern;
    std::filesystem::create_directories(mRoot + "/Contents/Resources");
    auto info = NSDictionary::dictionary();
    info->setObject(NSString::stringWithUTF8String("org.lumo.tests.displays").get(), "CFBundleIdentifier");
    mBundle = NSBundle::bundleWithInfo(mRoot, info.get());
}

ResourceFolder::~ResourceFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
}

std::string ResourceFolder::resourcePath(const std::string& name) const {
    return mRoot + "/Contents/Resources/" + name + ".tiff";
}

void ResourceFolder::addImage(const std::string& name, const NSImage* image) {
    std::string error;
    if (!image->writeTIFF(resourcePath(name), &error)) throw std::runtime_error(error);
}

ResourceFolder& displayResources() {
    // Built on the first call and shared from then on. An exception while an image is being
    // written leaves the static uninitialised, so the next call tries again.
    static ResourceFolder* folder = [] {
        auto* f = new ResourceFolder();
        f->addImage("strobeviewbackground",
                    makeSolidImage(kStrobeWidth, kStrobeHeight, kStrobeBackground).get());
        f->addImage("strobeviewbar", makeImage(kBarWidth, kBarHeight, barPixel).get());
        f->addImage("tuningmeter", makeSolidImage(kMeterWidth, kMeterHeight, kMeterBackground).get());
        f->addImage("tuningscale", makeImage(kMeterWidth, kMeterHeight, [](int, int y) {
                        return y == kScaleRow ? kScaleColour : 0u;
                    }).get());
        f->addImage("tuningneedle", makeSolidImage(kTuningNeedleWidth, kNeedleHeight, kTuningNeedleColour).get());
        f->addImage("intuneneedle", makeSolidImage(kInTuneNeedleWidth, kNeedleHeight, kInTuneNeedleColour).get());
        f->addImage("outtuneneedle",
                    makeSolidImage(kOutOfTuneNeedleWidth, kNeedleHeight, kOutOfTuneNeedleColour).get());
        NSBundle::setMainBundle(f->bundle());
        // Removed with the process, after every test has run.
        std::atexit([] { delete folder; });
        return f;
    }();
    return *folder;
}

// The previous bundle is read in the initialiser, before the body replaces it. Nested scopes
// unwind correctly because they are destroyed in reverse order.
MainBundleScope::MainBundleScope(NSBundle* bundle) : mPrevious(NSBundle::mainBundle()) {
    NSBundle::setMainBundle(bundle);
}

MainBundleScope::~MainBundleScope() { NSBundle::setMainBundle(mPrevious); }

HostWindow::HostWindow(NSView* view) {
    mWindow = NSWindow::windowWithContentSize(view->frame().size);
    mWindow->setBackgroundColor(NSColor::clearColor());
    mWindow->setContentView(view);
}

bool HostWindow::displayIfNeeded() {
    // A change in the window's display count is the evidence that something was drawn.
    const uint64_t before = mWindow->displayCount();
    mWindow->displayIfNeeded();
    return mWindow->displayCount() != before;
}

Ref<NSData> blockOf(const std::vector<float>& samples) {
    return NSData::dataWithBytes(samples.data(), samples.size() * sizeof(float));
}

}  // namespace displays_test
