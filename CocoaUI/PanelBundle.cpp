/*
 * Locates the panel's resources through the address of a constant compiled into it, so no bundle
 * path is written here.
 */
#include "PanelBundle.h"

namespace {
// An address inside this shared object.
const char kAnchor = 0;
}  // namespace

NSBundle* panelBundle() { return NSBundle::bundleForAddress(&kAnchor); }

Ref<NSImage> panelImageNamed(std::string_view name) {
    NSBundle* bundle = panelBundle();
    if (bundle == nullptr) bundle = NSBundle::mainBundle();
    if (bundle == nullptr) return nullptr;
    const std::string path = bundle->pathForResource(name, "tiff");
    // An empty path means the resource was not found.
    if (path.empty()) return nullptr;
    return NSImage::initWithContentsOfFile(path);
}
