#pragma once
// Failed unit and listener calls of the panel are reported through the
// assertion handler, which logs and raises.
#include <string_view>

#include "appkit/Diagnostics.h"
#include "audiounit/CoreAudioTypes.h"

inline constexpr std::string_view kPanelAssertFile = "CocoaUI/LumoStrobeTunerCocoaUIView";

// main thread
inline void panelAssertNoErr(OSStatus status, std::string_view selector, const NSObject* panel, long line,
                             std::string_view description) {
    if (status != 0)
        NSAssertionHandler::currentHandler()->handleFailureInMethod(selector, panel, kPanelAssertFile, line,
                                                                    description);
}
