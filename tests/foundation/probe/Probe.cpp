// Loaded by the bundle tests from inside a bundle folder.
#include "foundation/Bundle.h"

extern "C" __attribute__((visibility("default"))) const void* lumoProbeAddress() {
    return reinterpret_cast<const void*>(&lumoProbeAddress);
}

// How code inside a bundle finds its own bundle.
extern "C" __attribute__((visibility("default"))) NSBundle* lumoProbeOwnBundle() {
    return NSBundle::bundleForAddress(reinterpret_cast<const void*>(&lumoProbeOwnBundle));
}
