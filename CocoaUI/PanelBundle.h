#pragma once
// The bundle whose shared object holds the panel's code (bundleForClass:).
#include "foundation/Foundation.h"

// nullptr when the panel's code is not running from a bundle. main thread
NSBundle* panelBundle();
