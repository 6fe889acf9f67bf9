#pragma once
// The tuner component of the build folder, as every test that hosts it finds it.
#include "audiounit/Components.h"

namespace lumo::test {

// [main thread] Registers the built component bundle (once) and finds the
// tuner in it; nullptr when it is not there.
AudioComponent tunerComponent();

}  // namespace lumo::test
