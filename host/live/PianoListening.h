#pragma once
// `piano measure --live`: the held notes of a JACK or ALSA stream measured as
// the technician plays them, one at a time.
#include "LiveSession.h"
#include "PianoMeasure.h"

#include <functional>
#include <string>

namespace lumo::live {

struct PianoListenEvents {
    // The stream is open and heard from now on.
    std::function<void(const char* audio, double sampleRate)> listening;
    // A note measured, as soon as it is.
    std::function<void(const host::MeasuredNote&)> taken;
    // About ten times a second: the note held now (0: none) and for how long.
    std::function<void(int32_t note, double seconds)> held;
    // One line for people: the stream fell behind or changed its rate.
    std::function<void(const std::string&)> notice;
};

// [main thread] Listens on the stream `options` name (audio, device, channels,
// connect) until `options.seconds` have passed or SIGINT, SIGTERM or SIGHUP
// arrives (the signal accepted, and returned; 0 without one). A note still
// held at the end is taken. Throws HostError when the stream cannot be opened
// or is lost (the held note taken first).
int listenForPianoNotes(const LiveOptions& options, const host::PianoMeasureOptions& measure,
                        const PianoListenEvents& events);

}  // namespace lumo::live
