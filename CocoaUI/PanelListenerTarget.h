#pragma once
// The parameter listener's user data. The panel clears `panel` before it lets
// go of a listener it could not dispose of, so a late delivery calls nobody.
// [main thread] only: the listener delivers on the main run loop.
class LumoStrobeTunerCocoaUIView;

struct PanelListenerTarget {
    LumoStrobeTunerCocoaUIView* panel = nullptr;
};
