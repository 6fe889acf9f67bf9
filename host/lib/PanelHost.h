#pragma once
// The tuner's panel as a host opens it: property 31 names the panel bundle and
// its factory class; the bundle is loaded, the factory created by that name
// through the class registry and asked for a view bound to the unit. The view
// goes into an offscreen window that the main run loop's display cycle draws
// after every pass. The host knows the panel only as a view tree.
#include "appkit/AppKit.h"
#include "audiounit/AudioUnit.h"

#include <functional>
#include <string>

namespace lumo::host {

// Where property 31 puts the panel: its bundle, loaded, and its factory class.
struct PanelLocation {
    std::string bundlePath, factoryClass;
};
// [main thread] Reads property 31 and loads the bundle it names. Throws
// HostError when the unit names no panel or the bundle does not load.
PanelLocation loadPanelBundle(AudioUnit unit);
// [main thread] The same for a bundle and factory class known beforehand.
PanelLocation loadPanelBundleAt(std::string bundlePath, std::string factoryClass);

class PanelHost {
public:
    // [main thread] Throws HostError when the unit names no panel or the panel
    // cannot be loaded or made.
    explicit PanelHost(AudioUnit unit);
    // [main thread] The panel from a loaded bundle's factory, made by
    // `makeView` (nullptr: no view; an autoreleased view otherwise). Throws
    // HostError as above.
    PanelHost(const PanelLocation& location, const std::function<NSView*(NSObject* factory)>& makeView);
    // Releases the panel (which unlinks itself from the unit) before the window.
    ~PanelHost();
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;

    NSView* panelView() const { return mView.get(); }
    NSObject* factory() const { return mFactory.get(); }
    NSWindow* window() const { return mWindow.get(); }
    const std::string& bundlePath() const { return mBundlePath; }
    const std::string& factoryClass() const { return mFactoryClass; }

    // A view of the panel by identifier (its outlet name); nullptr when absent.
    NSView* viewNamed(std::string_view identifier) const;

    // The window's pixels as last drawn, painted first when the window
    // defers painting.
    cairo_surface_t* picture() const;
    // PNG of picture() (see OutputFile.h). Throws HostError.
    void writePNG(const std::string& path) const;

private:
    std::string mBundlePath, mFactoryClass;
    Ref<NSObject> mFactory;
    Ref<NSView> mView;
    Ref<NSWindow> mWindow;
};

}  // namespace lumo::host
