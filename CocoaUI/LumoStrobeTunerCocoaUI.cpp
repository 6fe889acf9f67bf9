#include "LumoStrobeTunerCocoaUI.h"

#include "LumoStrobeTunerCocoaUIView.h"
#include "PanelBundle.h"
#include "link/AudioUnitTunerLink.h"

namespace {

// GarageBand 1.x releases a panel while its unit still renders into it; such
// hosts get panels that live as long as the process.
bool hostKeepsPanelsForever() {
    NSBundle* host = NSBundle::mainBundle();
    if (host == nullptr) return false;
    const NSString* identifier = host->bundleIdentifier();
    if (identifier == nullptr || identifier->view() != "com.apple.garageband") return false;
    const NSString* version = as<NSString>(host->objectForInfoDictionaryKey("CFBundleVersion"));
    return version != nullptr && version->hasPrefix("1.");
}

// Panels kept for such a host; never emptied.
NSArray& keptPanels() {
    static NSArray* panels = new NSArray();
    return *panels;
}

}  // namespace

UInt32 LumoStrobeTunerCocoaUI::interfaceVersion() { return 0; }

std::string LumoStrobeTunerCocoaUI::description() const { return "Lumo Strobe Tuner Cocoa UI"; }

const char* LumoStrobeTunerCocoaUI::className() const { return "LumoStrobeTunerCocoaUI"; }

NSView* LumoStrobeTunerCocoaUI::uiViewForAudioUnit(AudioUnit unit, const NSSize&) {
    return uiViewForLink(unit != nullptr ? std::make_unique<AudioUnitTunerLink>(unit) : nullptr);
}

NSView* LumoStrobeTunerCocoaUI::uiViewForLink(std::unique_ptr<TunerLink> link) {
    Ref<NSArray> topLevelObjects;
    uiFreshlyLoadedView = nullptr;
    if (!loadNibNamed(panelBundle(), "LumoStrobeTunerUI", this, &topLevelObjects) ||
        uiFreshlyLoadedView == nullptr) {
        uiFreshlyLoadedView = nullptr;
        NSLog("Unable to load nib for view.");
        return nullptr;
    }
    // Our own reference, so the panel outlives the loader's top-level list
    // even when binding raises.
    Ref<LumoStrobeTunerCocoaUIView> view = Ref<LumoStrobeTunerCocoaUIView>::retain(uiFreshlyLoadedView);
    uiFreshlyLoadedView = nullptr;
    topLevelObjects.reset();

    view->setLink(std::move(link));

    if (hostKeepsPanelsForever()) keptPanels().addObject(view.get());
    view->autorelease();
    return view.leak();
}

namespace {

[[maybe_unused]] const bool registered = [] {
    ClassRegistry::registerClass<LumoStrobeTunerCocoaUI>("LumoStrobeTunerCocoaUI", "NSObject")
        .outlet("uiFreshlyLoadedView", &LumoStrobeTunerCocoaUI::uiFreshlyLoadedView);
    return true;
}();

}  // namespace
