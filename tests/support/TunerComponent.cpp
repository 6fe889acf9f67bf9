/*
 * Registers the bundle at LUMO_COMPONENT_PATH and looks up the tuner's description.
 */
#include "TunerComponent.h"

#include "HostedUnit.h"
#include "TunerComponentLookup.h"

namespace lumo::test {

AudioComponent tunerComponent() {
    return findComponent(LUMO_COMPONENT_PATH, kTunerComponentDescription);
}

}  // namespace lumo::test
