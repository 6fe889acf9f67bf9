/*
 * Describes the tuner by its type, subtype and manufacturer codes and passes that to findComponent
 * with LUMO_COMPONENT_PATH.
 */
#include "TunerComponent.h"

#include "HostedUnit.h"
#include "TunerUnitProperties.h"

namespace lumo::test {

AudioComponent tunerComponent() {
    return findComponent(LUMO_COMPONENT_PATH,
                         AudioComponentDescription{kTunerUnitType, kTunerUnitSubType, kTunerUnitManufacturer, 0, 0});
}

}  // namespace lumo::test
