#include "PanelBundle.h"

namespace {
// An address inside this shared object.
const char kAnchor = 0;
}  // namespace

NSBundle* panelBundle() { return NSBundle::bundleForAddress(&kAnchor); }
