#pragma once
// The tuner live: audio from a backend rendered through the unit on the
// backend's thread, the panel on the main run loop on the wall clock, a JSON
// line for every capture block the panel processed.
#include "DisplayChoice.h"
#include "TunerSettings.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lumo::live {

struct LiveOptions {
    std::string bundlePath;
    std::string audio;  // "jack", "alsa", or "": JACK when a server answers, else ALSA
    std::string device = "default";    // ALSA
    uint32_t channels = 1;
    std::vector<std::string> connect;  // JACK ports for in_1, in_2, ...
    bool monitor = false;              // JACK out_1 / out_2
    std::vector<std::string> connectOut;  // JACK ports for out_1, out_2, ... (monitor implied)
    bool reconnect = false;            // a lost stream is reopened rather than ending the run
    bool json = false;
    bool window = true;  // the panel in a window on the X display
    int scale = 1;       // pixels per point of the window
    double seconds = std::numeric_limits<double>::infinity();
    host::ResolvedDisplay display;  // the command line gives the musician's
    host::TunerSettings settings;
    std::string statePath, saveStatePath;
};

class AudioBackend;

// [main thread] The stream the options name (audio, device, channels, connect,
// monitor): JACK when --audio says so or a server answers, else ALSA. Throws
// HostError with one line.
std::unique_ptr<AudioBackend> openBackend(const LiveOptions& options);

// [main thread] Runs until `seconds` have passed, the stream is lost
// (HostError with one line, unless reconnecting) or SIGINT, SIGTERM or SIGHUP
// arrives (the summary and the state as at the end, then the HostError of the
// interruption: exit code 128 + the signal). JSON lines go to `out`, flushed
// one by one; a line that cannot be written ends the run the same way.
void runLive(const LiveOptions& options, std::FILE* out);

}  // namespace lumo::live
