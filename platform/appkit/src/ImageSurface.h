#pragma once
// The image surfaces behind images and windows (Image.cpp).
#include "appkit/Image.h"

#include <cairo.h>

namespace appkit_internal {
// A transparent ARGB32 surface of w x h pixels; nullptr when cairo makes none.
cairo_surface_t* newImageSurface(int w, int h);
// A new image of the surface's size holding a copy of its pixels; nullptr when
// none can be made.
Ref<NSImage> imageCopyOf(cairo_surface_t* surface);
}  // namespace appkit_internal
