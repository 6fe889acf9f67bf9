#pragma once
// A panel factory that binds its panel to a link rather than to an Audio
// Unit: how a host without a unit of its own (the LV2 UI) opens the panel.
// Found on the factory object by a cross-cast from NSObject.
#include <memory>

#include "TunerLink.h"

class NSView;

class TunerLinkViewFactory {
public:
    // [main thread] Loads the interface file and binds its panel to `link`,
    // which the panel then owns; nullptr (and one log line) when the file does
    // not load. The view is autoreleased.
    virtual NSView* uiViewForLink(std::unique_ptr<TunerLink> link) = 0;

protected:
    ~TunerLinkViewFactory() = default;
};
