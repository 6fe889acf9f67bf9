#pragma once
// Asking a view factory object (the platform's AUCocoaUIBase) for a view.
// [main thread]
#include "appkit/View.h"
#include "audiounit/AudioUnit.h"

namespace lumo::host {

// The factory's uiViewForAudioUnit:withSize:. nullptr when the object is no
// view factory or makes no view. The view comes without a reference of ours.
NSView* panelViewFromFactory(NSObject* factory, AudioUnit unit);

}  // namespace lumo::host
