#include "PanelHost.h"

#include "HostError.h"
#include "PanelFactory.h"
#include "PngFile.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace lumo::host {
namespace {

// The bundle reads no resource through a resources folder that is a link out
// of it: the panel then fails for want of its interface file, and the link is
// what to name. "" when the folder is the bundle's own.
std::string resourcesLinkedOut(const std::string& bundle) {
    const std::string folder = bundle + "/Contents/Resources";
    char target[PATH_MAX], root[PATH_MAX];
    if (!::realpath(folder.c_str(), target) || !::realpath(bundle.c_str(), root)) return "";
    const std::string inside = std::string(root) + "/";
    if (std::string(target).rfind(inside, 0) == 0) return "";
    return folder + " is a link out of the bundle, to " + target + ", whose files the panel does not read";
}

struct CocoaViewInfo {
    Ref<NSURL> location;
    Ref<NSString> className;
};

CocoaViewInfo readCocoaViewInfo(AudioUnit unit) {
    UInt32 size = 0;
    Boolean writable = false;
    OSStatus status =
        AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &size, &writable);
    // A smaller value couldn't hold the bundle location and one class name, which are both read
    // below.
    if (status != noErr || size < sizeof(AudioUnitCocoaViewInfo))
        throw HostError("the tuner unit names no panel (status " + std::to_string(status) + ")");
    AudioUnitCocoaViewInfo info{};
    // The buffer has room for one class name, so that is as many as the host asks for.
    size = sizeof info;
    status = AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size);
    if (status != noErr) throw HostError("the tuner unit names no panel (status " + std::to_string(status) + ")");
    // Both come as new references, released by the host.
    CocoaViewInfo result;
    // Both references are adopted before the check for missing parts, so when one is absent the
    // throw still releases the other.
    result.location = Ref<NSURL>::adopt(const_cast<NSURL*>(info.mCocoaAUViewBundleLocation));
    result.className = Ref<NSString>::adopt(const_cast<NSString*>(info.mCocoaAUViewClass[0]));
    if (!result.location || !result.className) throw HostError("the tuner unit's panel location is incomplete");
    return result;
}

}  // namespace

PanelLocation loadPanelBundle(AudioUnit unit) {
    CocoaViewInfo info = readCocoaViewInfo(unit);
    // The path and class name go into strings owned by the result, which outlive the references in
    // info.
    return loadPanelBundleAt(info.location->path(), info.className->UTF8String());
}

PanelLocation loadPanelBundleAt(std::string bundlePath, std::string factoryClass) {
    PanelLocation location{std::move(bundlePath), std::move(factoryClass)};
    NSBundle* bundle = NSBundle::bundleWithPath(location.bundlePath);
    if (!bundle) throw HostError(location.bundlePath + ": the panel bundle is missing or has no Info.plist");
    std::string error;
    if (!bundle->load(&error)) throw HostError(location.bundlePath + ": cannot load the panel (" + error + ")");
    return location;
}

// The location argument is evaluated first, which loads the bundle before the other constructor
// looks up the factory class. The lambda is called during construction and isn't kept.
PanelHost::PanelHost(AudioUnit unit)
    : PanelHost(loadPanelBundle(unit), [unit](NSObject* factory) { return panelViewFromFactory(factory, unit); }) {}

PanelHost::PanelHost(const PanelLocation& location, const std::function<NSView*(NSObject* factory)>& makeView) {
    mBundlePath = location.bundlePath;
    mFactoryClass = location.factoryClass;
    mFactory = ClassRegistry::createObject(mFactoryClass);
    if (!mFactory) throw HostError("the panel bundle offers no class \"" + mFactoryClass + "\"");

    {
        // What the panel logs while it is made: the reason, when it makes no
        // view, goes into the one error line; otherwise it is logged as usual.
        std::vector<std::string> logged;
        // The view comes autoreleased: keep our own reference before the pool drains.
        AutoreleasePool pool;
        NSView* view = nullptr;
        {
            Log::Capture capture;
            view = makeView(mFactory.get());
            logged = capture.lines();
        }
        if (!view) {
            std::string why;
            if (std::string link = resourcesLinkedOut(mBundlePath); !link.empty()) logged.push_back(link);
            for (const std::string& line : logged) why += (why.empty() ? " (" : "; ") + line;
            throw HostError("the panel factory \"" + mFactoryClass + "\" made no view" + (why.empty() ? "" : why + ")"));
        }
        for (const std::string& line : logged) NSLogString(line);
        mView = Ref<NSView>::retain(view);
    }
    mWindow = NSWindow::windowWithContentSize(mView->frame().size);
    if (!mWindow) throw HostError("the panel's size cannot be shown");
    mWindow->setContentView(mView.get());
    mWindow->orderFront();
    mWindow->display();
}

PanelHost::~PanelHost() {
    // The window holds the panel too: both go, so the panel is freed here,
    // while its unit still exists.
    if (mWindow) mWindow->orderOut();
    // This drops the host's own reference; the window's reference to the panel goes with the
    // window on the next line.
    mView.reset();
    mWindow.reset();
    mFactory.reset();
    // Releases what the teardown autoreleased now, so none of it waits for a later drain that
    // might come after the unit is gone.
    AutoreleasePool::drainCurrent();
}

NSView* PanelHost::viewNamed(std::string_view identifier) const {
    return mView ? mView->viewWithIdentifier(identifier) : nullptr;
}

cairo_surface_t* PanelHost::picture() const {
    // Deferred painting has to happen first, or the surface could lack the latest drawing.
    mWindow->paintDeferred();
    return mWindow->backingSurface();
}

void PanelHost::writePNG(const std::string& path) const { writePngFile(path, picture()); }

}  // namespace lumo::host
