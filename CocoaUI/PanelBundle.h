#pragma once
// The bundle whose shared object holds the panel's code (bundleForClass:), and
// the images every view of the panel loads from it.
#include <string_view>

#include "appkit/AppKit.h"
#include "foundation/Foundation.h"

// nullptr when the panel's code is not running from a bundle. [main thread]
NSBundle* panelBundle();

// bundleImagenamed: of every panel class: a new image of the "tiff" resource
// `name` (named after it), from the panel's bundle, or from the main bundle
// when the code is linked into a program itself; nullptr when missing.
// [main thread]
Ref<NSImage> panelImageNamed(std::string_view name);
