#pragma once
// What the display tests share: a bundle of small generated TIFFs that the
// views load their images from, pixel-exact image makers, and an offscreen
// window that draws a view through the real display cycle.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appkit/AppKit.h"

namespace displays_test {

// Premultiplied 0xAARRGGBB of pixel (x, y), y counted up from the bottom.
using PixelRule = std::function<uint32_t(int x, int y)>;

// An image whose every pixel is given by the rule, written exactly.
Ref<NSImage> makeImage(int width, int height, const PixelRule& rule);
inline Ref<NSImage> makeSolidImage(int width, int height, uint32_t argb) {
    return makeImage(width, height, [argb](int, int) { return argb; });
}

// A folder laid out as a bundle, removed when the process ends.
class ResourceFolder {
public:
    ResourceFolder();
    ~ResourceFolder();
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    // Writes <name>.tiff into Contents/Resources.
    void addImage(const std::string& name, const NSImage* image);
    NSBundle* bundle() const { return mBundle; }
    std::string resourcePath(const std::string& name) const;

private:
    std::string mRoot;
    NSBundle* mBundle = nullptr;
};

// The strobe's artwork: an opaque background and a half-transparent bar
// texture whose every pixel differs, so a copied slice shows where in the
// texture it came from and that it replaced rather than blended.
inline constexpr int kStrobeWidth = 400;
inline constexpr int kStrobeHeight = 40;
inline constexpr int kBarWidth = 420;
inline constexpr int kBarHeight = 16;
inline constexpr uint32_t kStrobeBackground = 0xFF203040u;
uint32_t barPixel(int x, int y);

// The meter's artwork: needles of three widths and colours (the ordinary one
// even, so it is centred on whole points), a scale that is one opaque row.
inline constexpr int kMeterWidth = 404;
inline constexpr int kMeterHeight = 40;
inline constexpr uint32_t kMeterBackground = 0xFF101010u;
inline constexpr int kNeedleHeight = 30;
inline constexpr int kTuningNeedleWidth = 6;
inline constexpr int kInTuneNeedleWidth = 4;
inline constexpr int kOutOfTuneNeedleWidth = 8;
inline constexpr uint32_t kTuningNeedleColour = 0xFFFFFF00u;
inline constexpr uint32_t kInTuneNeedleColour = 0xFF00FF00u;
inline constexpr uint32_t kOutOfTuneNeedleColour = 0xFFFF0000u;
inline constexpr int kScaleRow = 20;
inline constexpr uint32_t kScaleColour = 0xFFFFFFFFu;

// The process's resources with every display image, installed as the main
// bundle (the views' code is linked into the test program, not a bundle).
ResourceFolder& displayResources();
// Makes `bundle` the main bundle for the scope's life.
class MainBundleScope {
public:
    explicit MainBundleScope(NSBundle* bundle);
    ~MainBundleScope();
    MainBundleScope(const MainBundleScope&) = delete;
    MainBundleScope& operator=(const MainBundleScope&) = delete;

private:
    NSBundle* mPrevious;
};

// A view of class V made by the class registry under `className`, as the
// interface file makes it, with the display images installed; empty when the
// registry makes none or another class.
template <class V>
Ref<V> makeThroughRegistry(const char* className, const NSRect& frame) {
    displayResources();
    const Ref<NSView> made = ClassRegistry::createView(className, frame);
    return Ref<V>::retain(as<V>(made.get()));
}

// A view of class V made while the main bundle has none of its images.
template <class V>
Ref<V> makeWithoutImages(const NSRect& frame) {
    ResourceFolder empty;
    MainBundleScope scope(empty.bundle());
    return NSView::create<V>(frame);
}

// A view alone in an offscreen window with a transparent background, so the
// window's pixels are exactly what the view composed.
class HostWindow {
public:
    explicit HostWindow(NSView* view);
    // Draws everything now (the view's drawRect: runs once).
    void display() { mWindow->display(); }
    // Draws what was marked; true when anything was.
    bool displayIfNeeded();
    bool needsDisplay() const { return mWindow->viewsNeedDisplay(); }
    Ref<NSImage> snapshot() const { return mWindow->snapshot(); }
    NSWindow* window() const { return mWindow.get(); }

private:
    Ref<NSWindow> mWindow;
};

// An immutable block of float32 samples.
Ref<NSData> blockOf(const std::vector<float>& samples);

}  // namespace displays_test
