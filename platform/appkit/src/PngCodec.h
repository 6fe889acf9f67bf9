#pragma once
// PNG bytes of a cairo image surface.
#include "foundation/Collections.h"

#include <cairo.h>

namespace appkit_internal {
// nullptr when the surface is empty or cairo cannot encode it.
Ref<NSData> encodePNG(cairo_surface_t* surface);
}  // namespace appkit_internal
