// The strobe at display rate, as the page's main thread runs it between the
// worker's readings: each reading measures or stops it, each frame advances it
// and asks for its lit runs.
#pragma once

// [any thread] One instance per display, used by one thread at a time.

#include "core/DisplayStrobe.h"

#include <string>

namespace lumo::web {

class WebStrobe {
public:
    void measure(double t, double deviationHz, double deviationCents);
    void stop(double t);
    // The lit runs at time t across `width` points (JSON): "runs" as
    // [runStart, run, ...], none while stopped, and "offset", where a run's
    // bar slice lands from its source column.
    const std::string& frame(double t, double width);

private:
    core::DisplayStrobe mStrobe;
    bool mShown = false;
    std::string mJson;
};

}  // namespace lumo::web
