#pragma once
// The panel bundle's view factory: the class that property 31 names. The host
// creates it through the class registry and asks it for a bound panel, bound
// to an Audio Unit or to another kind of link.
#include "appkit/AppKit.h"
#include "audiounit/AUCocoaUIView.h"
#include "link/TunerLinkViewFactory.h"

class LumoStrobeTunerCocoaUIView;

class LumoStrobeTunerCocoaUI : public NSObject, public AUCocoaUIBase, public TunerLinkViewFactory {
public:
    // [main thread]
    UInt32 interfaceVersion() override;
    // "Lumo Strobe Tuner Cocoa UI"
    std::string description() const override;
    // [main thread] Loads the interface file and binds its panel to the unit; nullptr (and
    // one log line) when the file does not load. The view is autoreleased.
    NSView* uiViewForAudioUnit(AudioUnit unit, const NSSize& preferredSize) override;
    // [main thread] The same, bound to any link (nullptr: unbound).
    NSView* uiViewForLink(std::unique_ptr<TunerLink> link) override;

    const char* className() const override;

    // Set by the interface file; held only between loading and hand-over.
    LumoStrobeTunerCocoaUIView* uiFreshlyLoadedView = nullptr;
};
