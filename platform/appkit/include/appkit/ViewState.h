#pragma once
// Reading the state of a view tree, for hosts and tests: by identifier, each
// view's inspectState as a property-list dictionary, e.g.
//   uiNoteText = { class = NSTextField; frame = (…); hidden = NO; text = A; … };
//   mLevel0 = { class = NSImageView; image = gray16x16; … };
//   uiTuningPopUpButton = { selected = 0; titles = (…); toolTips = (…); enabled = YES; … };
// Views without an identifier are left out (their subviews are not). When two
// views share an identifier, the first in tree order is reported. [main thread]
#include "appkit/View.h"

Ref<NSDictionary> inspectViewTree(const NSView* root);
// The state of one view.
Ref<NSDictionary> inspectView(const NSView* view);
