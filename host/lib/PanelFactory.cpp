#include "PanelFactory.h"

#include "appkit/Geometry.h"
#include "audiounit/AUCocoaUIView.h"

namespace lumo::host {

NSView* panelViewFromFactory(NSObject* factory, AudioUnit unit) {
    auto* protocol = dynamic_cast<AUCocoaUIBase*>(factory);
    // Version 0 is the only protocol this host speaks.
    if (!protocol || protocol->interfaceVersion() != 0) return nullptr;
    return protocol->uiViewForAudioUnit(unit, NSMakeSize(0, 0));
}

}  // namespace lumo::host
