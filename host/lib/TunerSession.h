#pragma once
// One tuner as a host runs it: the unit created from its component bundle and
// configured for a stream, the panel opened and bound to it, and the main run
// loop driven on the clock. Shared by the command line, the live host, the
// tests and the benchmarks. File analysis runs it on the virtual clock; the
// live host asks for the wall clock (SessionConfig::wallClock).
#include "PanelHost.h"
#include "PanelReading.h"
#include "UnitHost.h"

#include <memory>
#include <string>

namespace lumo::host {

struct SessionConfig {
    std::string bundlePath;       // the component bundle
    double sampleRate = 44100;
    uint32_t channels = 1;
    uint32_t maximumFrames = 512;  // the largest slice rendered
    NSDictionary* state = nullptr;  // ClassInfo to restore before the panel opens
    std::string stateFile;          // where it came from
    bool wallClock = false;  // live: the run loop on the wall clock, not on audio time
};

class TunerSession {
public:
    // [main thread] Makes the calling thread the main one, switches the clock to
    // virtual time (unless wallClock) and opens unit and panel. Throws HostError.
    explicit TunerSession(const SessionConfig& config);
    ~TunerSession();  // the panel goes before the unit

    UnitHost& unit() { return *mUnit; }
    PanelHost& panel() { return *mPanel; }
    const PanelReader& reader() const { return *mReader; }

    // One pass of the main run loop after `seconds` of audio time; the display
    // cycle draws after it.
    void pass(double seconds);
    // Lets parameter changes reach the panel through its listener (which
    // coalesces over a short interval) before audio starts.
    void settle();

private:
    std::unique_ptr<UnitHost> mUnit;
    std::unique_ptr<PanelHost> mPanel;
    std::unique_ptr<PanelReader> mReader;
};

}  // namespace lumo::host
