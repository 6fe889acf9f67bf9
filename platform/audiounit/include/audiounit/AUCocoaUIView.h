#pragma once
// The view-factory protocol of a unit's panel bundle. Property 31 names the
// bundle and the factory class; the host loads the bundle, creates the class
// through the class registry by that name, reaches this interface with
// dynamic_cast, and asks it for a view. [main thread]
#include "audiounit/AudioUnitProperties.h"

class NSView;
struct NSSize;

class AUCocoaUIBase {
public:
    // The protocol's version; 0 for this one.
    virtual UInt32 interfaceVersion() = 0;
    // A view bound to the unit, or nullptr on failure. The view is
    // autoreleased: a host that keeps it retains it. The size is a preference
    // the factory may ignore.
    virtual NSView* uiViewForAudioUnit(AudioUnit unit, const NSSize& preferredSize) = 0;

protected:
    ~AUCocoaUIBase() = default;
};
